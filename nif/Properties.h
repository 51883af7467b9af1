// TNiProperty and the render-state properties.
#pragma once

#include "Nodes.h"

#include <array>

// The base of every property class; reads what TNiAVObject reads (the name part).
class TNiProperty : public TNiAVObject {
  public:
    const char* ClassName() const override { return "TNiProperty"; }
};

class TNiZBufferProperty : public TNiProperty {
  public:
    const char* ClassName() const override { return "TNiZBufferProperty"; }

    bool FlagA = false;
    bool FlagB = false;
    int32_t ValueA = 0; // a 16-bit unsigned value

  protected:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
};

class TNiVertexColorProperty : public TNiProperty {
  public:
    const char* ClassName() const override { return "TNiVertexColorProperty"; }

    int32_t ValueA = 0; // the second 16-bit value of the block
    int32_t ValueB = 0; // the first

  protected:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
};

class TNiTextureModeProperty : public TNiProperty {
  public:
    const char* ClassName() const override { return "TNiTextureModeProperty"; }

  protected:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
};

class TNiMaterialProperty : public TNiProperty {
  public:
    const char* ClassName() const override { return "TNiMaterialProperty"; }
    static constexpr uint32_t Kind = KindMaterial;
    uint32_t Kinds() const override { return TNiProperty::Kinds() | Kind; }

    float ScalarA = 0;
    float ScalarB = 0;
    std::array<TVector3, 4> Triples{}; // file order

  protected:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;

  private:
    void ReadValues(TBinaryReader& reader);
};

// TNiProperty and the render-state properties (Part 1.5).
#pragma once

#include "Nodes.h"

// The base of every property class; reads what TNiAVObject reads (the name part).
class TNiProperty : public TNiAVObject {
  public:
    const char* ClassName() const override { return "TNiProperty"; }
};

class TNiZBufferProperty : public TNiProperty {
  public:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
    const char* ClassName() const override { return "TNiZBufferProperty"; }

    bool FlagA = false;
    bool FlagB = false;
    int32_t ValueA = 0; // a 16-bit unsigned value
};

class TNiVertexColorProperty : public TNiProperty {
  public:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
    const char* ClassName() const override { return "TNiVertexColorProperty"; }

    int32_t ValueA = 0; // the second 16-bit value of the block
    int32_t ValueB = 0; // the first
};

class TNiTextureModeProperty : public TNiProperty {
  public:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
    const char* ClassName() const override { return "TNiTextureModeProperty"; }
};

class TNiMaterialProperty : public TNiProperty {
  public:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
    const char* ClassName() const override { return "TNiMaterialProperty"; }

    float ScalarA = 0;
    float ScalarB = 0;
    std::array<TVector3, 4> Triples{}; // file order

  private:
    void ReadValues(TBinaryReader& reader);
};

// The texture properties and the image block.
#pragma once

#include "Properties.h"

class TNiMultiTextureProperty : public TNiProperty {
  public:
    const char* ClassName() const override { return "TNiMultiTextureProperty"; }

    int32_t ValueA = 0;
    int32_t ValueB = 0;

  protected:
    void ReadVersion1(TBinaryReader& reader) override; // version 2 reads the name part only
};

class TNiTextureProperty : public TNiProperty {
  public:
    const char* ClassName() const override { return "TNiTextureProperty"; }

  protected:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
};

struct TTextureSlot {
    int32_t ImageID = 0; // the ID of the NiImage / NiSourceTexture block; compared, not resolved
    int32_t ValueA = 0;
    int32_t ValueB = 0;
    int32_t ValueC = 0;
    int16_t WordA = 0;
    int16_t WordB = 0;
};

class TNiTexturingProperty : public TNiProperty {
  public:
    static constexpr int SlotCount = 7;

    const char* ClassName() const override { return "TNiTexturingProperty"; }
    static constexpr uint32_t Kind = KindTexturing;
    uint32_t Kinds() const override { return TNiProperty::Kinds() | Kind; }

    // The address of Textures[i]. Outside 0..Textures.size()-1 (always so after a version-1
    // read) it raises Exception "Texture slot %d out of range".
    const TTextureSlot* GetTexture(int32_t i) const;

    int32_t TextureCount = 0;           // slots present, 0..7; not packed
    std::vector<TTextureSlot> Textures; // empty after version 1, 7 entries after version 2

  protected:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
};

// Made for both "NiImage" and "NiSourceTexture" blocks.
class TNiImage : public TNIFNode {
  public:
    const char* ClassName() const override { return "TNiImage"; }
    static constexpr uint32_t Kind = KindImage;
    uint32_t Kinds() const override { return TNIFNode::Kinds() | Kind; }

    std::string FileName; // as stored, possibly empty

  protected:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
};

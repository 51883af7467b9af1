/*
 * Reads texture-related blocks from a binary reader in two layouts, version 1 and version 2. Each
 * read first runs the base class's read for the same version, then skips fixed byte counts around
 * the few fields it keeps. TNiTexturingProperty fills its seven-slot table only from version-2
 * data, and GetTexture gives bounds-checked access to that table. TNiImage keeps only the file
 * name, which sits between skipped bytes.
 */
#include "Textures.h"

#include "BinaryReader.h"
#include "Exceptions.h"
#include "Format.h"

// ---- TNiMultiTextureProperty

void TNiMultiTextureProperty::ReadVersion1(TBinaryReader& reader) {
    TNiProperty::ReadVersion1(reader);
    reader.Skip(10);
    ValueA = reader.ReadInt32();
    ValueB = reader.ReadInt32();
    reader.Skip(34);
}

// ---- TNiTextureProperty

void TNiTextureProperty::ReadVersion1(TBinaryReader& reader) {
    TNiProperty::ReadVersion1(reader);
    reader.Skip(10);
}

void TNiTextureProperty::ReadVersion2(TBinaryReader& reader) {
    TNiProperty::ReadVersion2(reader);
    reader.Skip(39);
}

// ---- TNiTexturingProperty

void TNiTexturingProperty::ReadVersion1(TBinaryReader& reader) {
    TNiProperty::ReadVersion1(reader); // nothing after the name part: no slot at all
}

void TNiTexturingProperty::ReadVersion2(TBinaryReader& reader) {
    TNiProperty::ReadVersion2(reader);
    reader.Skip(2);
    reader.ReadInt32(); // two integers, read and dropped
    reader.ReadInt32();
    TextureCount = 0;
    // assign resets every slot to its default, so absent slots hold zeros and a second read leaves
    // nothing behind; Textures has SlotCount entries even when no slot is present.
    Textures.assign(SlotCount, TTextureSlot{});
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (reader.ReadByte() != 1) // any other value, 2 included, means absent
            continue;
        TTextureSlot& texture = Textures[static_cast<size_t>(slot)];
        texture.ImageID = reader.ReadInt32();
        texture.ValueB = reader.ReadInt32(); // file order: B, C, A
        texture.ValueC = reader.ReadInt32();
        texture.ValueA = reader.ReadInt32();
        texture.WordA = static_cast<int16_t>(reader.ReadUInt16());
        texture.WordB = static_cast<int16_t>(reader.ReadUInt16());
        if (slot == 5)
            reader.Skip(24); // slot 5 carries 24 more bytes
        // Counts present slots only: flags 1,0,1,0,0,0,0 give TextureCount 2, with the data in
        // Textures[0] and Textures[2].
        ++TextureCount;
    }
}

const TTextureSlot* TNiTexturingProperty::GetTexture(int32_t i) const {
    if (i < 0 || static_cast<size_t>(i) >= Textures.size())
        throw Exception(Format("Texture slot %d out of range", i));
    // The pointer refers into the vector and is invalidated when a later read reassigns Textures.
    return &Textures[static_cast<size_t>(i)];
}

// ---- TNiImage ("NiImage" and "NiSourceTexture")

void TNiImage::ReadVersion1(TBinaryReader& reader) {
    TNIFNode::ReadVersion1(reader);
    reader.Skip(1);
    FileName = reader.ReadString();
    reader.Skip(8);
}

void TNiImage::ReadVersion2(TBinaryReader& reader) {
    TNIFNode::ReadVersion2(reader);
    reader.Skip(13);
    FileName = reader.ReadString();
    reader.Skip(13);
}

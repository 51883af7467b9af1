// The fields of a block object as read, described without any GUI: the inspector window shows
// them and nifdump --json writes them. Field names are the block classes' own field names.
#pragma once

#include "NIFFile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// Where each object of a model came from, and the image block an image ID names.
class TBlockIndex {
  public:
    explicit TBlockIndex(const TNIFFile& model);
    // The block an object of the model was read from; nullptr for nullptr.
    const TBlockRecord* BlockOf(const TNIFNode* object) const;
    // Its block number; nullopt for nullptr.
    std::optional<int64_t> NumberOf(const TNIFNode* object) const;
    // The first image block in block order whose ID is id; nullptr when there is none.
    const TNiImage* ImageWithID(int32_t id) const;

  private:
    std::unordered_map<const TNIFNode*, const TBlockRecord*> Blocks;
    std::unordered_map<int32_t, const TNiImage*> Images;
};

enum class TFieldKind {
    Integer, // Integer
    Real,    // Real
    Boolean, // Boolean
    Text,    // Text: the bytes as read
    Reals,   // Values: a few singles; with Width below Values.size(), rows of Width
    Array,   // Bulk: an object's array of Count elements of Width singles each
    Indices, // UInt16s: an object's array of 16-bit values
    Link,    // Integer: the value as stored; Target: what it found
    Links,   // LinkValues as stored; Targets: what each found (empty when never resolved)
    Group,   // Items, each with its name
    List,    // Items, names unused
};

// One field. Array, Indices and Links refer to the object's own arrays: a field lives no longer
// than the model it describes.
struct TField {
    std::string Name;
    TFieldKind Kind = TFieldKind::Group;
    int64_t Integer = 0;
    double Real = 0;
    bool Boolean = false;
    std::string Text;
    std::vector<float> Values;
    int Width = 1;
    const float* Bulk = nullptr;
    size_t Count = 0;
    std::span<const uint16_t> UInt16s;
    // Link and Links: the name of the resolved side ("Children" for the stored "ChildIDs").
    std::string TargetName;
    const TNIFNode* Target = nullptr;
    std::span<const uint32_t> LinkValues;
    std::span<TNIFNode* const> Targets;
    std::vector<TField> Items;
};

// The object's fields in the order of its class's parts, from TNIFNode down: every field as read,
// and for triangle data its vertex bounds ("VertexBounds", a group of "Min" and "Max", left out
// when there are no vertices). A texture slot's ImageID is shown with the image block that
// index finds for it ("Image"), as the renderer keys textures by image ID.
std::vector<TField> ObjectFields(const TNIFNode& object, const TBlockIndex& index);

/*
 * Builds the inspector's field list for one block object. ObjectFields adds the common ID, Version
 * and Name fields, then AddOwnParts tests the object against each block class and appends that
 * class's fields. An object of a class derived from several of them therefore gets each matching
 * part in turn. Small helpers make one TField of each kind. TBlockIndex is built from the model
 * and maps object pointers back to their block records and image IDs to image blocks, so texture
 * slot links resolve by lookup.
 */
#include "ObjectFields.h"

#include <algorithm>
#include <limits>

TBlockIndex::TBlockIndex(const TNIFFile& model) {
    // Sized by Objects rather than Blocks; blocks with no object are skipped, so the map may hold
    // fewer entries.
    Blocks.reserve(model.Objects.size());
    for (const TBlockRecord& block : model.Blocks) {
        if (block.Object == nullptr)
            continue;
        // emplace leaves an existing entry alone, so an object met twice keeps its first block.
        Blocks.emplace(block.Object, &block);
        if (const auto* image = dynamic_cast<const TNiImage*>(block.Object))
            Images.emplace(image->ID, image); // keeps the first of equal IDs
    }
}

const TBlockRecord* TBlockIndex::BlockOf(const TNIFNode* object) const {
    const auto found = Blocks.find(object);
    return found != Blocks.end() ? found->second : nullptr;
}

// Objects the index does not hold, such as those of another model, also give nullopt.
std::optional<int64_t> TBlockIndex::NumberOf(const TNIFNode* object) const {
    const TBlockRecord* block = BlockOf(object);
    if (block == nullptr)
        return std::nullopt;
    return block->Number;
}

const TNiImage* TBlockIndex::ImageWithID(int32_t id) const {
    const auto found = Images.find(id);
    return found != Images.end() ? found->second : nullptr;
}

namespace {

// Every helper starts here, so each field carries its name and kind, with the defaults for all
// other members.
TField Field(std::string name, TFieldKind kind) {
    TField field;
    field.Name = std::move(name);
    field.Kind = kind;
    return field;
}

TField Integer(std::string name, int64_t value) {
    TField field = Field(std::move(name), TFieldKind::Integer);
    field.Integer = value;
    return field;
}

TField Real(std::string name, float value) {
    TField field = Field(std::move(name), TFieldKind::Real);
    field.Real = value;
    return field;
}

TField Boolean(std::string name, bool value) {
    TField field = Field(std::move(name), TFieldKind::Boolean);
    field.Boolean = value;
    return field;
}

TField Text(std::string name, const std::string& value) {
    TField field = Field(std::move(name), TFieldKind::Text);
    field.Text = value;
    return field;
}

// Copies count singles; Width tells the viewer how many go on a row, e.g. 9 rotation values with
// width 3 make three rows.
TField Reals(std::string name, const float* values, size_t count, int width) {
    TField field = Field(std::move(name), TFieldKind::Reals);
    field.Values.assign(values, values + count);
    field.Width = width;
    return field;
}

// elements holds structs of width singles each (TVector3, TColor4, TTexCoord2).
template <typename T> TField Array(std::string name, const std::vector<T>& elements) {
    // No copy is made: Bulk points into the vector's storage, so the field is valid only while
    // that vector is alive and unchanged. Width is the element size over a single's size, e.g. a
    // 12-byte element gives 3.
    static_assert(sizeof(T) % sizeof(float) == 0);
    TField field = Field(std::move(name), TFieldKind::Array);
    field.Width = static_cast<int>(sizeof(T) / sizeof(float));
    // An empty vector gives a null Bulk with Count 0, whatever data() would have returned.
    field.Bulk = elements.empty() ? nullptr : reinterpret_cast<const float*>(elements.data());
    field.Count = elements.size();
    return field;
}

// stored is the value as written; target may be null, as ImageWithID returns for an ID no image
// block has.
TField Link(std::string name, std::string targetName, int64_t stored, const TNIFNode* target) {
    TField field = Field(std::move(name), TFieldKind::Link);
    field.TargetName = std::move(targetName);
    field.Integer = stored;
    field.Target = target;
    return field;
}

TField Links(std::string name, std::string targetName, const std::vector<uint32_t>& stored,
             const std::vector<TNIFNode*>& targets) {
    TField field = Field(std::move(name), TFieldKind::Links);
    field.TargetName = std::move(targetName);
    // Both are spans over the object's own vectors, so the field must not outlive them.
    field.LinkValues = stored;
    field.Targets = targets;
    return field;
}

TField Group(std::string name, std::vector<TField> items) {
    TField field = Field(std::move(name), TFieldKind::Group);
    field.Items = std::move(items);
    return field;
}

void AddTransform(const TTransformableObject& object, std::vector<TField>& fields) {
    fields.push_back(Boolean("FlagBit4", object.FlagBit4));
    fields.push_back(Boolean("FlagBit5", object.FlagBit5));
    fields.push_back(Boolean("FlagBit6", object.FlagBit6));
    fields.push_back(Boolean("FlagBit7", object.FlagBit7));
    fields.push_back(Reals("Rotation", object.Rotation, 9, 3));
    fields.push_back(Reals("Translation", object.Translation, 3, 3));
    fields.push_back(Real("Scale", object.Scale));
    fields.push_back(Links("PropertyIDs", "Properties", object.PropertyIDs, object.PropertyList));
}

void AddNode(const TNiNode& node, std::vector<TField>& fields) {
    fields.push_back(Links("ChildIDs", "Children", node.ChildIDs, node.ChildList));
    // A switch or LOD node adds its fields after the children.
    if (const auto* switchNode = dynamic_cast<const TNiSwitchNode*>(&node))
        fields.push_back(Integer("SwitchValue", switchNode->SwitchValue));
    if (const auto* lod = dynamic_cast<const TNiLODNode*>(&node)) {
        // Takes LODCenter.x and the two singles that follow it as one row of three.
        fields.push_back(Reals("LODCenter", &lod->LODCenter.x, 3, 3));
        fields.push_back(Real("LODNear", lod->LODNear));
        fields.push_back(Real("LODFar", lod->LODFar));
        fields.push_back(Array("LODRanges", lod->LODRanges));
    }
}

// The smallest and largest coordinate on each axis; NaN coordinates are passed over.
TField VertexBounds(const std::vector<TVector3>& vertices) {
    // Starting at +infinity and -infinity lets the first vertex set both ends. std::min and
    // std::max keep their first argument when a comparison with NaN is false, which is how NaN
    // coordinates are passed over. An axis with only NaN keeps +infinity and -infinity.
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    float low[3] = {Infinity, Infinity, Infinity};
    float high[3] = {-Infinity, -Infinity, -Infinity};
    for (const TVector3& vertex : vertices) {
        const float axes[3] = {vertex.x, vertex.y, vertex.z};
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], axes[i]);
            high[i] = std::max(high[i], axes[i]);
        }
    }
    return Group("VertexBounds", {Reals("Min", low, 3, 3), Reals("Max", high, 3, 3)});
}

void AddShapeData(const TNiTriShapeData& data, std::vector<TField>& fields) {
    fields.push_back(Boolean("HasNormals", data.HasNormals));
    fields.push_back(Boolean("HasTexCoords", data.HasTexCoords));
    fields.push_back(Boolean("HasColors", data.HasColors));
    fields.push_back(Integer("VertexCount", data.VertexCount));
    fields.push_back(Array("Vertices", data.Vertices));
    fields.push_back(Array("Normals", data.Normals));
    fields.push_back(Array("Colors", data.Colors));
    fields.push_back(Array("TexCoords", data.TexCoords));
    fields.push_back(Integer("TriangleCount", data.TriangleCount));
    fields.push_back(Integer("IndexCount", data.IndexCount));
    // The span views data.TriangleIndices without copying it.
    TField indices = Field("TriangleIndices", TFieldKind::Indices);
    indices.UInt16s = data.TriangleIndices;
    fields.push_back(std::move(indices));
    // Left out when there are no vertices, where Min would stay at +infinity.
    if (!data.Vertices.empty())
        fields.push_back(VertexBounds(data.Vertices));
}

TField TextureSlot(const TTextureSlot& slot, const TBlockIndex& index) {
    // The group's name is empty because each slot is an item of the Textures list, whose names go
    // unused. The image is found through the index by the stored ID.
    return Group("", {Link("ImageID", "Image", slot.ImageID, index.ImageWithID(slot.ImageID)),
                      Integer("ValueA", slot.ValueA), Integer("ValueB", slot.ValueB),
                      Integer("ValueC", slot.ValueC), Integer("WordA", slot.WordA),
                      Integer("WordB", slot.WordB)});
}

void AddTexturing(const TNiTexturingProperty& texturing, const TBlockIndex& index,
                  std::vector<TField>& fields) {
    fields.push_back(Integer("TextureCount", texturing.TextureCount));
    TField slots = Field("Textures", TFieldKind::List);
    for (const TTextureSlot& slot : texturing.Textures)
        slots.Items.push_back(TextureSlot(slot, index));
    fields.push_back(std::move(slots));
}

void AddRenderState(const TNIFNode& object, std::vector<TField>& fields) {
    // An else-if chain: the object gets the fields of the first of these classes it matches and no
    // others.
    if (const auto* zbuffer = dynamic_cast<const TNiZBufferProperty*>(&object)) {
        fields.push_back(Boolean("FlagA", zbuffer->FlagA));
        fields.push_back(Boolean("FlagB", zbuffer->FlagB));
        fields.push_back(Integer("ValueA", zbuffer->ValueA));
    } else if (const auto* colors = dynamic_cast<const TNiVertexColorProperty*>(&object)) {
        fields.push_back(Integer("ValueA", colors->ValueA));
        fields.push_back(Integer("ValueB", colors->ValueB));
    } else if (const auto* material = dynamic_cast<const TNiMaterialProperty*>(&object)) {
        fields.push_back(Real("ScalarA", material->ScalarA));
        fields.push_back(Real("ScalarB", material->ScalarB));
        // Twelve singles from Triples[0].x, shown as four rows of three.
        fields.push_back(Reals("Triples", &material->Triples[0].x, 12, 3));
    } else if (const auto* multi = dynamic_cast<const TNiMultiTextureProperty*>(&object)) {
        fields.push_back(Integer("ValueA", multi->ValueA));
        fields.push_back(Integer("ValueB", multi->ValueB));
    }
}

// Independent checks, so the parts are added in this order: transform, node, shape, triangle data,
// texturing, image, then render state.
void AddOwnParts(const TNIFNode& object, const TBlockIndex& index, std::vector<TField>& fields) {
    if (const auto* transformable = dynamic_cast<const TTransformableObject*>(&object))
        AddTransform(*transformable, fields);
    if (const auto* node = dynamic_cast<const TNiNode*>(&object))
        AddNode(*node, fields);
    if (const auto* shape = dynamic_cast<const TNiTriShape*>(&object))
        fields.push_back(Link("DataID", "Data", shape->DataID, shape->Data));
    if (const auto* data = dynamic_cast<const TNiTriShapeData*>(&object))
        AddShapeData(*data, fields);
    if (const auto* texturing = dynamic_cast<const TNiTexturingProperty*>(&object))
        AddTexturing(*texturing, index, fields);
    if (const auto* image = dynamic_cast<const TNiImage*>(&object))
        fields.push_back(Text("FileName", image->FileName));
    AddRenderState(object, fields);
}

} // namespace

// ID and Version come first for every object; Name is added only for TNiAVObject and the classes
// derived from it.
std::vector<TField> ObjectFields(const TNIFNode& object, const TBlockIndex& index) {
    std::vector<TField> fields;
    fields.push_back(Integer("ID", object.ID));
    fields.push_back(Integer("Version", object.Version));
    if (const auto* named = dynamic_cast<const TNiAVObject*>(&object))
        fields.push_back(Text("Name", named->Name));
    AddOwnParts(object, index, fields);
    return fields;
}

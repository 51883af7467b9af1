/*
 * Writes a loaded model as one JSON object, in pieces, through a write callback: the model facts,
 * the blocks, the scene tree and the texture lookups, each element on its own line. Hand-built
 * text joins the pieces, while nlohmann's ordered_json builds each element, so keys keep their
 * insertion order. Each link is written twice: as its stored value and as the block number that a
 * shared TBlockIndex resolves for its target, or null.
 */
#include "JsonDocument.h"

#include "ObjectFields.h"
#include "Utf8Text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using TJson = nlohmann::ordered_json;

// Indent -1 gives compact one-line output, and ensure_ascii escapes every non-ASCII character, so
// each element stays one line of ASCII.
std::string Dump(const TJson& value) {
    return value.dump(-1, ' ', true);
}

// Builds the text of one "name":value pair for the parts written by hand rather than as a whole
// json object.
std::string Member(const char* name, const TJson& value) {
    return Dump(name) + ":" + Dump(value);
}

// Non-finite singles have no JSON number: they are written as the strings "nan", "inf", "-inf".
TJson Real(double value) {
    // NaN is tested first; the sign of an infinity then chooses between "inf" and "-inf".
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    return value;
}

TJson Reals(const float* values, size_t count) {
    TJson array = TJson::array();
    for (size_t i = 0; i < count; ++i)
        array.push_back(Real(values[i]));
    return array;
}

// Splits the values into rows of width numbers each. For example, 6 values with rows 2 and width 3
// give [[v0,v1,v2],[v3,v4,v5]]. The caller must supply rows times width values.
TJson Rows(const float* values, size_t rows, int width) {
    TJson array = TJson::array();
    for (size_t row = 0; row < rows; ++row)
        array.push_back(
            Reals(values + row * static_cast<size_t>(width), static_cast<size_t>(width)));
    return array;
}

TJson BlockOf(const TBlockIndex& index, const TNIFNode* target) {
    const std::optional<int64_t> number = index.NumberOf(target);
    return number ? TJson(*number) : TJson(nullptr);
}

// Declared ahead because AddField and FieldsObject call each other for Group and List fields.
void AddField(TJson& object, const TField& field, const TBlockIndex& index);

TJson FieldsObject(const std::vector<TField>& fields, const TBlockIndex& index) {
    TJson object = TJson::object();
    for (const TField& field : fields)
        AddField(object, field, index);
    return object;
}

// Writes two parallel arrays of equal length: field.Name gets the stored link values, and
// field.TargetName gets the resolved block numbers, with null for each link past the end of
// Targets.
void AddLinks(TJson& object, const TField& field, const TBlockIndex& index) {
    TJson stored = TJson::array();
    TJson resolved = TJson::array();
    for (size_t i = 0; i < field.LinkValues.size(); ++i) {
        stored.push_back(field.LinkValues[i]);
        // A load that ended in an error resolved no link.
        resolved.push_back(i < field.Targets.size() ? BlockOf(index, field.Targets[i]) : nullptr);
    }
    object[field.Name] = std::move(stored);
    object[field.TargetName] = std::move(resolved);
}

TJson ReadValue(const TField& field, const TBlockIndex& index) {
    switch (field.Kind) {
    case TFieldKind::Integer:
        return field.Integer;
    case TFieldKind::Real:
        return Real(field.Real);
    case TFieldKind::Boolean:
        return field.Boolean;
    case TFieldKind::Text:
        return DisplayUtf8(field.Text);
    case TFieldKind::Reals:
        // Values are split into rows only when Width is below their count. 9 values at width 3
        // give three rows of three, while 3 values at width 3 stay one flat array.
        if (static_cast<size_t>(field.Width) < field.Values.size())
            return Rows(field.Values.data(), field.Values.size() / field.Width, field.Width);
        return Reals(field.Values.data(), field.Values.size());
    case TFieldKind::Array:
        return Rows(field.Bulk, field.Count, field.Width);
    case TFieldKind::Indices:
        return TJson(std::vector<uint16_t>(field.UInt16s.begin(), field.UInt16s.end()));
    case TFieldKind::Group:
        return FieldsObject(field.Items, index);
    case TFieldKind::List: {
        TJson array = TJson::array();
        for (const TField& item : field.Items)
            array.push_back(FieldsObject(item.Items, index));
        return array;
    }
    // AddField writes both link kinds itself, so they never reach this point through it; the null
    // below is only a fallback.
    case TFieldKind::Link:
    case TFieldKind::Links:
        break;
    }
    return nullptr;
}

void AddField(TJson& object, const TField& field, const TBlockIndex& index) {
    if (field.Kind == TFieldKind::Links) {
        AddLinks(object, field, index);
    } else if (field.Kind == TFieldKind::Link) {
        object[field.Name] = field.Integer;
        object[field.TargetName] = BlockOf(index, field.Target);
    } else {
        object[field.Name] = ReadValue(field, index);
    }
}

const char* StateName(TBlockState state) {
    switch (state) {
    case TBlockState::Read:
        return "read";
    case TBlockState::Unknown:
        return "unknown";
    case TBlockState::Damaged:
        return "damaged";
    }
    return "?";
}

TJson NumberOrNull(int64_t value) {
    return value >= 0 ? TJson(value) : TJson(nullptr);
}

TJson BlockJson(const TBlockRecord& block, const TBlockIndex& index) {
    TJson json;
    // An unnumbered block (Number below 0) gets null for both number and type.
    const bool numbered = block.Number >= 0;
    json["number"] = NumberOrNull(block.Number);
    json["type"] = numbered ? TJson(DisplayUtf8(block.TypeName)) : TJson(nullptr);
    json["offset"] = block.Offset;
    json["state"] = StateName(block.State);
    json["cutShort"] = block.CutShort;
    // Without a read object, both class and fields are null, so every block carries the same keys.
    if (block.Object == nullptr) {
        json["class"] = nullptr;
        json["fields"] = nullptr;
    } else {
        json["class"] = block.Object->ClassName();
        json["fields"] = FieldsObject(ObjectFields(*block.Object, index), index);
    }
    return json;
}

TJson TreeItemJson(const TTreeItem& item, const TBlockIndex& index) {
    TJson json;
    json["depth"] = item.Depth;
    json["label"] = DisplayUtf8(item.Label);
    json["block"] = BlockOf(index, item.Object);
    json["selected"] = item.Selected;
    return json;
}

TJson TextureJson(const TTextureResult& result, const TBlockIndex& index) {
    TJson json;
    json["block"] = BlockOf(index, result.Image);
    json["id"] = result.Image->ID;
    json["fileName"] = DisplayUtf8(result.Image->FileName);
    json["path"] = result.Path ? TJson(DisplayUtf8(*result.Path)) : TJson(nullptr);
    json["root"] = result.Root ? TJson{{"kind", TextureRootKindName(result.Root->Kind)},
                                       {"path", DisplayUtf8(result.Root->Path)}}
                               : TJson(nullptr);
    // "source" repeats "path"; both are null when result.Path holds nothing.
    json["source"] = result.Path ? TJson(DisplayUtf8(*result.Path)) : TJson(nullptr);
    TJson tried = TJson::array();
    for (const std::string& place : result.Tried)
        tried.push_back(DisplayUtf8(place));
    json["tried"] = tried;
    json["loaded"] = result.Loaded;
    json["format"] = result.Loaded ? TJson(result.Format) : TJson(nullptr);
    json["width"] = result.Loaded ? TJson(result.Width) : TJson(nullptr);
    json["height"] = result.Loaded ? TJson(result.Height) : TJson(nullptr);
    json["bytes"] = result.Loaded ? TJson(result.Bytes) : TJson(nullptr);
    json["problem"] = result.Problem.empty() ? TJson(nullptr) : TJson(result.Problem);
    return json;
}

// Each element on a line of its own, a comma behind every one but the last.
template <typename T, typename F>
void WriteLines(const std::vector<T>& elements, F&& toJson,
                const std::function<void(const std::string&)>& write) {
    // For example, three elements become lines ending ",\n", ",\n" and "\n"; with no elements
    // nothing is written, which leaves an empty array.
    for (size_t i = 0; i < elements.size(); ++i)
        write(Dump(toJson(elements[i])) + (i + 1 < elements.size() ? ",\n" : "\n"));
}

std::string Head(const TNIFFile& model, const TLoadResult& load) {
    // Opens the top-level object and ends with a comma, so the next piece starts with the "blocks"
    // key.
    return "{" + Member("path", DisplayUtf8(load.Path)) + "," +
           Member("textureFolder", DisplayUtf8(load.TextureFolder)) + "," +
           Member("version", model.Version) + "," + Member("objectCount", model.Count()) + "," +
           Member("unknownBlocks", model.UnknownBlocks) + "," +
           Member("damagedBlocks", model.DamagedBlocks) + ",";
}

std::string TreeHead(const TLoadResult& load, const TBlockIndex& index) {
    TJson preselected = nullptr;
    // When several items are selected, the last one's index is kept; when none is, preselected
    // stays null.
    for (size_t i = 0; i < load.Items.size(); ++i)
        if (load.Items[i].Selected)
            preselected = i;
    return "\"tree\":{" + Member("preselected", preselected) + "," +
           Member("preselectedBlock", BlockOf(index, load.Preselected)) + ",\"items\":[\n";
}

} // namespace

void WriteJsonDocument(const TNIFFile& model, const TLoadResult& load,
                       const std::vector<TTextureResult>& textures,
                       const std::function<void(const std::string& piece)>& write) {
    const TBlockIndex index(model);
    write(Head(model, load) + "\"blocks\":[\n");
    WriteLines(
        model.Blocks, [&](const TBlockRecord& block) { return BlockJson(block, index); }, write);
    // Each closing bracket must match what an earlier piece opened: this one closes the blocks
    // array before the tree object and its items array are opened.
    write("]," + TreeHead(load, index));
    WriteLines(
        load.Items, [&](const TTreeItem& item) { return TreeItemJson(item, index); }, write);
    write("]},\"textures\":[\n");
    WriteLines(
        textures, [&](const TTextureResult& result) { return TextureJson(result, index); }, write);
    write("]}\n");
}

#include "NIFFile.h"

#include "AsciiText.h"
#include "Exceptions.h"
#include "Stream.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

// ---- The dispatch table

namespace {

template <typename T> std::unique_ptr<TNIFNode> Make() {
    return std::make_unique<T>();
}

} // namespace

const std::vector<TBlockType> BlockTypes = {
    {"NiNode", Make<TNiNode>},
    {"NiLODNode", Make<TNiLODNode>},
    {"NiTriShape", Make<TNiTriShape>},
    {"NiZBufferProperty", Make<TNiZBufferProperty>},
    {"NiVertexColorProperty", Make<TNiVertexColorProperty>},
    {"NiTextureModeProperty", Make<TNiTextureModeProperty>},
    {"NiMaterialProperty", Make<TNiMaterialProperty>},
    {"NiTriShapeData", Make<TNiTriShapeData>},
    {"NiMultiTextureProperty", Make<TNiMultiTextureProperty>},
    {"NiTextureProperty", Make<TNiTextureProperty>},
    {"NiTexturingProperty", Make<TNiTexturingProperty>},
    {"NiImage", Make<TNiImage>},
    {"NiSourceTexture", Make<TNiImage>}, // same class, same body layout as "NiImage"
};

std::unique_ptr<TNIFNode> CreateBlock(std::string_view typeName) {
    for (const TBlockType& type : BlockTypes)
        if (AsciiSameText(typeName, type.TypeName))
            return type.Create();
    return nullptr;
}

// ---- TNIFFile

TNIFNode* TNIFFile::Items(int32_t i) const {
    if (i < 0 || i >= Count())
        throw EListError(i);
    return Objects[static_cast<size_t>(i)].get();
}

TNiNode* TNIFFile::Root() const {
    if (Objects.empty() || Objects.front()->ID != 0)
        return nullptr;
    auto* root = NifCast<TNiNode>(Objects.front().get());
    if (root == nullptr)
        throw EInvalidCast();
    return root;
}

TNIFNode* TNIFFile::FindObject(int32_t id) const {
    if (id >= 0 && id < Count() && Objects[static_cast<size_t>(id)]->ID == id)
        return Objects[static_cast<size_t>(id)].get();
    for (const auto& object : Objects)
        if (object->ID == id)
            return object.get();
    return nullptr;
}

void TNIFFile::Clear() {
    Blocks.clear();
    Objects.clear();
    UnknownBlocks = 0;
    DamagedBlocks = 0;
}

void TNIFFile::Log(const std::string& line) const {
    if (FLog != nullptr)
        (*FLog)(line);
}

// A block logs two lines; on a model of many small blocks, building them piece by piece cost more
// than reading the blocks, and nothing is built when nobody listens.
void TNIFFile::Log(std::initializer_list<std::string_view> pieces) const {
    if (FLog == nullptr)
        return;
    size_t length = 0;
    for (std::string_view piece : pieces)
        length += piece.size();
    std::string line;
    line.reserve(length);
    for (std::string_view piece : pieces)
        line += piece;
    (*FLog)(line);
}

uint8_t TNIFFile::ParseVersion(const std::string& line) {
    const size_t found = line.find("Version ");
    if (found == std::string::npos)
        return 0;
    const size_t next = found + 8;
    const uint8_t character = next < line.size() ? static_cast<uint8_t>(line[next]) : 0;
    return static_cast<uint8_t>(character - 0x32); // "3" gives 1, "4" gives 2
}

void TNIFFile::SkipUnknownBlock(TStream& stream) {
    // The state counts how much of "length byte 3..32, 00 00 00, 'N', 'i'" has been seen. A match
    // ends in 'N', 'i', which a zero tail does not hold.
    const int64_t size = stream.Size();
    const int64_t zeros = stream.KnownZerosFrom();
    const int64_t stored = zeros >= 0 ? std::min(zeros, size) : size;
    int state = 0;
    uint8_t buffer[4096];
    while (stream.Position() < stored) {
        const int64_t delivered = stream.Read(buffer, sizeof buffer);
        if (delivered <= 0)
            return;
        for (int64_t k = 0; k < delivered; ++k) {
            const uint8_t b = buffer[k];
            if (state == 5 && b == 0x69) {
                // Back onto the length byte: 6 bytes before the one after this 'i'.
                stream.Seek(k + 1 - delivered - 6, TSeekOrigin::Current);
                return;
            }
            if (state == 4 && b == 0x4E)
                state = 5;
            else if (b == 0x00 && state >= 1 && state <= 4)
                state = state + 1; // so a zero in state 4 also leads to state 5
            else if (b >= 3 && b <= 32)
                state = 1;
            else
                state = 0;
        }
    }
    if (stored < size)
        stream.SetPosition(size);
}

void TNIFFile::ReadBlocks(TBinaryReader& reader) {
    // Room for one block per 64 bytes: a list that doubles as it fills touches every size it
    // passes through, which on a model of many small blocks is megabytes of fresh memory; room
    // it never uses is never touched. Past that the lists grow as usual.
    const auto expected = static_cast<size_t>(std::min<int64_t>(reader.Remaining() / 64, 1 << 22));
    FReReadBytes = 0;
    FReReadLimit = reader.Remaining();
    FFurthestRead = reader.Position();
    Blocks.reserve(Blocks.size() + expected);
    Objects.reserve(Objects.size() + expected);
    int64_t blockNumber = 0;
    const int64_t zeros = reader.Stream.KnownZerosFrom();
    while (!reader.AtEnd()) {
        if (zeros >= 0 && reader.Position() >= zeros) {
            // Every 4 bytes of a known zero tail would be one more empty type string, passed
            // over; no block can begin there.
            reader.Stream.SetPosition(reader.Size());
            break;
        }
        TBlockRecord record;
        record.Offset = reader.Position();
        if (!ReadTypeString(reader, record.TypeName))
            continue;
        if (record.TypeName.empty() || AsciiSameText(record.TypeName, "End Of File"))
            continue; // a marker: not logged, not numbered
        record.Number = blockNumber++;
        ReadBlock(reader, std::move(record));
    }
}

// A length the stream cannot back leaves no type to number or log: the scan resumes right
// behind the length.
bool TNIFFile::ReadTypeString(TBinaryReader& reader, std::string& type) {
    const int64_t offset = reader.Position();
    try {
        type = reader.ReadString();
        return true;
    } catch (const ECountPastEnd&) {
        TBlockRecord record;
        record.Offset = offset;
        SkipDamaged(reader, std::move(record), offset + 4);
        return false;
    }
}

void TNIFFile::ReadBlock(TBinaryReader& reader, TBlockRecord record) {
    std::unique_ptr<TNIFNode> created = CreateBlock(record.TypeName);
    char number[24];
    const auto written = std::to_chars(number, number + sizeof number, record.Number).ptr;
    Log({record.TypeName, " (", std::string_view(number, static_cast<size_t>(written - number)),
         ")"});
    const int64_t bodyStart = reader.Position();
    if (created == nullptr) {
        Log("  Unknown NiNode type at offset (" + std::to_string(bodyStart) + ")");
        record.State = TBlockState::Unknown;
        Blocks.push_back(std::move(record));
        ++UnknownBlocks;
        SkipUnknownBlock(reader.Stream);
        return;
    }
    TNIFNode* object = created.get();
    object->ID = static_cast<int32_t>(record.Number);
    Objects.push_back(std::move(created)); // owned before its body is read
    record.Object = object;
    Blocks.push_back(std::move(record));
    reader.ReadPastEnd = false;
    try {
        object->Load(reader, Version);
    } catch (const ECountPastEnd&) {
        // A failed allocation (std::bad_alloc, or EOutOfMemory from a stream's buffer) is no
        // damage of the block: it ends the load.
        Objects.pop_back();
        TBlockRecord damaged = std::move(Blocks.back());
        Blocks.pop_back();
        SkipDamaged(reader, std::move(damaged),
                    ResumeAfterDamagedBody(bodyStart, reader.Position()));
        return;
    }
    // A value read at the end delivers what there is; a skip moves past the end.
    Blocks.back().CutShort = reader.ReadPastEnd || reader.Position() > reader.Size();
    if (auto* named = NifCast<TNiAVObject>(object); named && !named->Name.empty())
        Log({"  \"", named->Name, "\""});
    if (auto* image = NifCast<TNiImage>(object); image && !image->FileName.empty())
        Log({"  ->", image->FileName});
}

// A damaged body may have read a long array before a later count failed, and the scan from
// behind its type string can meet a false block inside those same bytes that does the same again:
// on a file built that way every block reads the rest of the file. Going over damaged bodies
// again is allowed for as many bytes as the stream holds; past that the scan resumes behind the
// furthest byte any body reached, so a load reads each byte a few times at most.
int64_t TNIFFile::ResumeAfterDamagedBody(int64_t bodyStart, int64_t reached) {
    FFurthestRead = std::max(FFurthestRead, reached);
    const int64_t again = std::max<int64_t>(reached - bodyStart, 0);
    if (again <= FReReadLimit - FReReadBytes) {
        FReReadBytes += again;
        return bodyStart;
    }
    FReReadBytes = FReReadLimit;
    return FFurthestRead;
}

void TNIFFile::SkipDamaged(TBinaryReader& reader, TBlockRecord record, int64_t resumeAt) {
    const std::string offset = std::to_string(record.Offset);
    if (record.Number < 0)
        Log("  Damaged type string at offset (" + offset + "), skipped");
    else
        Log("  Damaged " + record.TypeName + " block at offset (" + offset + "), skipped");
    record.State = TBlockState::Damaged;
    record.Object = nullptr;
    Blocks.push_back(std::move(record));
    ++DamagedBlocks;
    reader.Stream.SetPosition(resumeAt);
    SkipUnknownBlock(reader.Stream);
}

void TNIFFile::LoadFromStream(TStream& stream, const TLogHandler& log) {
    // An error may end the load anywhere; the sink belongs to the caller and must not outlive it.
    struct TSinkScope {
        const TLogHandler*& Sink;
        ~TSinkScope() { Sink = nullptr; }
    } scope{FLog};
    FLog = log ? &log : nullptr;
    {
        TBinaryReader reader(stream);
        Version = ParseVersion(reader.ReadLine());
        if (Version == 1) {
            reader.ReadLine(); // three more header lines and a string, none of them kept
            reader.ReadLine();
            reader.ReadLine();
            reader.ReadString();
        } else {
            reader.Skip(8);
        }
        ReadBlocks(reader);
    }
    ResolveLinks();
}

namespace {

// FindObject's answers for every link of one resolution pass. FindObject falls back to a scan of
// the whole list for every link it cannot find by index (all links of a version-1 file, every
// link after an unrecognised block, every dangling link); over the links of a damaged or hostile
// file that is quadratic (a 1 MiB file took half a minute). The first object per ID, in list
// order, is what the scan would find.
class TLinkResolver {
  public:
    explicit TLinkResolver(const std::vector<std::unique_ptr<TNIFNode>>& objects)
        : Objects(objects) {}

    TNIFNode* Find(int32_t id) {
        if (id >= 0 && static_cast<size_t>(id) < Objects.size() &&
            Objects[static_cast<size_t>(id)]->ID == id)
            return Objects[static_cast<size_t>(id)].get();
        if (!Indexed) { // built on the first miss: a version-2 file often has none
            FirstWithID.reserve(Objects.size());
            for (const auto& object : Objects)
                FirstWithID.emplace(object->ID, object.get()); // keeps the first of equal IDs
            Indexed = true;
        }
        const auto found = FirstWithID.find(id);
        return found != FirstWithID.end() ? found->second : nullptr;
    }

  private:
    const std::vector<std::unique_ptr<TNIFNode>>& Objects;
    std::unordered_map<int32_t, TNIFNode*> FirstWithID;
    bool Indexed = false;
};

} // namespace

// One pass over the objects settles every kind of link: each pass touches every object, and
// on a model of many small blocks that is what a pass costs.
void TNIFFile::ResolveLinks() {
    TLinkResolver resolver(Objects);
    const auto resolve = [&resolver](const std::vector<uint32_t>& links,
                                     std::vector<TNIFNode*>& resolved) {
        resolved.clear();
        resolved.reserve(links.size());
        for (uint32_t link : links)
            resolved.push_back(resolver.Find(static_cast<int32_t>(link)));
    };
    for (const auto& object : Objects) {
        auto* transformable = NifCast<TTransformableObject>(object.get());
        if (transformable == nullptr)
            continue;
        if (auto* node = NifCast<TNiNode>(transformable))
            resolve(node->ChildIDs, node->ChildList);
        if (auto* shape = NifCast<TNiTriShape>(transformable))
            shape->Data = resolver.Find(shape->DataID);
        resolve(transformable->PropertyIDs, transformable->PropertyList);
    }
}

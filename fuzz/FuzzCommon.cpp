/*
 * Supplies the shared fuzz helpers: a model is loaded through the load pipeline with hooks that
 * only record what they see, then read as a viewer reads it, through inspector fields, JSON
 * export, root lookup and a paint without GL. Every value read is handed to Consume, which mixes
 * it into a volatile sink so the reads stay in the build. The readers' Exception is caught and
 * reduced to its message length, and any other exception escapes to the fuzzer. TextureFolder
 * makes its folder and tex.dds on the first call only and returns the same path afterwards.
 */
#include "FuzzCommon.h"

#include "Exceptions.h"
#include "JsonDocument.h"
#include "ObjectFields.h"
#include "SceneWalk.h"
#include "TextureReport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

// Volatile, so the compiler must perform every store to it and cannot drop the reads that feed it.
volatile uint64_t Sink = 0;

// The renderer's DrawShapeData without GL: the triangles it draws, those with an index past the
// vertices skipped, and the arrays read at each index of the others.
void DrawShapeData(const TNIFNode* data) {
    const auto* mesh = NifCast<TNiTriShapeData>(data);
    if (mesh == nullptr)
        return;
    // Only triangles that TriangleUsable accepts against this vertex count are read, and each
    // attribute array is indexed with the same k as the vertices.
    const size_t vertices = mesh->UsableVertices();
    for (size_t triangle = 0; triangle < mesh->StoredTriangles(); ++triangle) {
        if (!mesh->TriangleUsable(triangle, vertices))
            continue;
        for (size_t corner = 0; corner < 3; ++corner) {
            const size_t k = mesh->TriangleIndices[triangle * 3 + corner];
            if (mesh->HasTexCoords)
                Consume(&mesh->TexCoords[k], sizeof(TTexCoord2));
            if (mesh->HasColors)
                Consume(&mesh->Colors[k], sizeof(TColor4));
            if (mesh->HasNormals)
                Consume(&mesh->Normals[k], sizeof(TVector3));
            Consume(&mesh->Vertices[k], sizeof(TVector3));
        }
    }
    // The number of skipped triangles is folded in too.
    Consume(static_cast<uint64_t>(mesh->SkippedTriangles()));
}

// The renderer's visit of an object without GL. Properties and meshes are read on an object's
// first visit only: a paint repeats them for every path that reaches the object, which costs
// time but reads nothing new.
class TPaintVisitor : public TSceneVisitor {
  public:
    TWalkStep Enter(const TNIFNode& object, int depth, bool onPath) override {
        // ObjectsLeft starts at DrawObjectBudget and drops on every entry: with a budget of 3, the
        // fourth Enter returns Stop.
        if (--ObjectsLeft < 0)
            return TWalkStep::Stop; // as the renderer ends a frame past its budget
        // Depth and path flag are folded as one value, so depth 2 on the path gives 5.
        Consume(static_cast<uint64_t>(depth) * 2 + onPath);
        // Keyed by address, and insert reports true only for an object not seen before by this
        // visitor.
        const bool first = Visited.insert(&object).second;
        if (const auto* transformable = NifCast<TTransformableObject>(&object)) {
            Consume(&transformable->Translation, sizeof(TVector3));
            Consume(&transformable->Scale, sizeof(float));
            for (int32_t i = 0; first && i < transformable->PropertyCount(); ++i)
                BindTexture(transformable->Properties(i));
        }
        if (const auto* shape = NifCast<TNiTriShape>(&object); shape && first)
            DrawShapeData(shape->Data);
        return TWalkStep::Descend;
    }

  private:
    static void BindTexture(const TNIFNode* property) {
        const auto* texturing = NifCast<TNiTexturingProperty>(property);
        if (texturing != nullptr && texturing->TextureCount > 0)
            Consume(static_cast<uint32_t>(texturing->GetTexture(0)->ImageID));
    }

    std::unordered_set<const TNIFNode*> Visited;
    int64_t ObjectsLeft = DrawObjectBudget;
};

// A paint of the subtree of one object; the errors a paint can meet end it.
void Paint(const TNIFNode* object, std::span<const TNIFNode* const> ancestors = {}) {
    try {
        // A fresh visitor for each paint, so Visited and the object budget start over on every
        // call.
        TPaintVisitor visitor;
        WalkScene(object, visitor, ancestors);
    } catch (const Exception& error) {
        Consume(error.Message.size());
    }
}

} // namespace

std::string SolidDds() {
    // A 128-byte header followed by one 8-byte DXT1 block, enough for a 4 x 4 image.
    std::string dds(128 + 8, '\0');
    // Writes value little-endian, low byte first; offsets 12 and 16 receive the height and width,
    // both 4.
    auto put32 = [&](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            dds[offset + i] = static_cast<char>(value >> (8 * i));
    };
    dds.replace(0, 4, "DDS ");
    put32(4, 124);
    put32(8, 0x1007);
    put32(12, 4);
    put32(16, 4);
    put32(76, 32);
    put32(80, 0x4);
    dds.replace(84, 4, "DXT1");
    return dds;
}

void WriteFileOrAbort(const std::string& path, const void* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    // A failure to open, to write every byte, or to close ends the process.
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

const std::string& TextureFolder() {
    // A function-local static, so the lambda runs once even if several threads make the first
    // call.
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        if (base == nullptr)
            base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/nifview-fuzz-XXXXXX";
        // mkdtemp fills in the XXXXXX inside pattern's own buffer, so afterwards pattern names the
        // created folder.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        const std::string dds = SolidDds();
        WriteFileOrAbort(pattern + "/tex.dds", dds.data(), dds.size());
        return pattern + "/";
    }();
    return folder;
}

void Consume(uint64_t value) {
    // The order matters: consuming 1 then 2 leaves a different sink than 2 then 1.
    Sink = Sink * 31 + value;
}

void Consume(const void* address, size_t bytes) {
    uint64_t value = 0;
    // At most 8 bytes are copied and the rest stay zero, so a single byte 0xAB folds as 0xAB.
    std::memcpy(&value, address, bytes < sizeof(value) ? bytes : sizeof(value));
    Consume(value);
}

std::unique_ptr<TMemoryStream> InputStream(const uint8_t* data, size_t size) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(data, static_cast<int64_t>(size));
    // The position goes back to 0 after writing, so the reader starts at the first byte.
    stream->SetPosition(0);
    return stream;
}

bool LoadModel(const std::string& text, std::unique_ptr<TNIFFile>& model, TLoadResult& result,
               const TLoadHooks::TOpen& open) {
    TLoadHooks hooks;
    hooks.Log = [](const std::string& line) { Consume(line.size()); };
    // The upload hook reads the first pixel byte of each texture, as an upload would touch it.
    hooks.Upload = [](const TNiImage& image, const TDDSImage& texture) {
        Consume(static_cast<uint32_t>(image.ID));
        Consume(texture.Pixels(), 1);
    };
    hooks.Open = open;
    try {
        result = LoadModelFile({TModelPath::FromText(text, 1)}, model, hooks);
        return true;
    } catch (const Exception& error) {
        Consume(error.Message.size());
        return false;
    }
}

void DrawAllShapeData(const TNIFFile& model) {
    for (int32_t i = 0; i < model.Count(); ++i)
        DrawShapeData(model.Items(i));
}

namespace {

void InspectFields(const std::vector<TField>& fields, const TBlockIndex& index) {
    for (const TField& field : fields) {
        Consume(field.Values.size() + field.Count + field.UInt16s.size() + field.Text.size());
        if (field.Kind == TFieldKind::Link)
            Consume(index.NumberOf(field.Target).value_or(-1));
        for (size_t i = 0; i < field.LinkValues.size(); ++i)
            Consume(i < field.Targets.size() ? index.NumberOf(field.Targets[i]).value_or(-1) : 0);
        InspectFields(field.Items, index);
    }
}

} // namespace

void InspectAllObjects(const TNIFFile& model) {
    const TBlockIndex index(model);
    for (const auto& object : model.Objects)
        InspectFields(ObjectFields(*object, index), index);
}

void WriteJson(const TNIFFile& model, const TLoadResult& result) {
    const std::vector<TTextureResult> textures = ReportTextures(model, result.TextureFolder);
    WriteJsonDocument(model, result, textures, [](const std::string& piece) {
        Consume(piece.size());
        Consume(piece.data(), piece.size());
    });
}

void WalkModel(const TNIFFile& model, const TLoadResult& result) {
    const TNiNode* root = nullptr;
    try {
        root = model.Root();
    } catch (const Exception& error) {
        Consume(error.Message.size());
        return; // the invalid-cast Root ends the load command: no tree, nothing to draw
    }
    if (root != nullptr) {
        // Each name's presence under the root is folded as 0 or 1.
        for (const char* name : {"collisionswitch", "visible", "exterior", "dungeonswitch"})
            Consume(root->FindChild(name) != nullptr);
    }
    Paint(root);
    // The second paint starts at the pre-selected item, with the ancestors that ViewAfterLoad
    // gives for the loaded items.
    const std::vector<const TNIFNode*> ancestors = ViewAfterLoad(result.Items).Ancestors;
    Paint(result.Preselected, ancestors);
}

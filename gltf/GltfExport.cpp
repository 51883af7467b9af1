#include "GltfExport.h"

#include "Format.h"
#include "GltfAsset.h"
#include "GltfContent.h"
#include "SceneWalk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

using TQuaternion = std::array<double, 4>; // x, y, z, w

// p' = R p for R row-major; the rows of R are Rotation in file order.
TQuaternion QuaternionOf(const std::array<double, 9>& r) {
    TQuaternion q;
    const double trace = r[0] + r[4] + r[8];
    if (trace > 0) {
        const double s = std::sqrt(trace + 1) * 2;
        q = {(r[7] - r[5]) / s, (r[2] - r[6]) / s, (r[3] - r[1]) / s, s / 4};
    } else if (r[0] > r[4] && r[0] > r[8]) {
        const double s = std::sqrt(1 + r[0] - r[4] - r[8]) * 2;
        q = {s / 4, (r[1] + r[3]) / s, (r[2] + r[6]) / s, (r[7] - r[5]) / s};
    } else if (r[4] > r[8]) {
        const double s = std::sqrt(1 + r[4] - r[0] - r[8]) * 2;
        q = {(r[1] + r[3]) / s, s / 4, (r[5] + r[7]) / s, (r[2] - r[6]) / s};
    } else {
        const double s = std::sqrt(1 + r[8] - r[0] - r[4]) * 2;
        q = {(r[2] + r[6]) / s, (r[5] + r[7]) / s, s / 4, (r[3] - r[1]) / s};
    }
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& c : q)
        c /= length;
    return q;
}

// Rows of unit length, at right angles to each other, within what single precision keeps.
bool IsOrthonormal(const std::array<double, 9>& r) {
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const double dot =
                r[a * 3] * r[b * 3] + r[a * 3 + 1] * r[b * 3 + 1] + r[a * 3 + 2] * r[b * 3 + 2];
            if (!(std::abs(dot - (a == b ? 1 : 0)) < 1e-3))
                return false;
        }
    return true;
}

double Determinant(const std::array<double, 9>& r) {
    return r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
           r[2] * (r[3] * r[7] - r[4] * r[6]);
}

std::string ObjectName(const TNIFNode& object) {
    const auto* named = dynamic_cast<const TNiAVObject*>(&object);
    return named != nullptr ? named->Name : object.ClassName();
}

// The image of slot 0 of the object's own texturing property; the last one counts, as the last
// binding is the one the viewer draws with.
std::optional<int32_t> OwnImage(const TTransformableObject& object) {
    std::optional<int32_t> image;
    for (const TNIFNode* property : object.PropertyList)
        if (const auto* texturing = dynamic_cast<const TNiTexturingProperty*>(property))
            if (texturing->TextureCount > 0 && !texturing->Textures.empty())
                image = texturing->Textures[0].ImageID;
    return image;
}

class TExportWalk : public TSceneVisitor {
  public:
    TExportWalk(TGltfAsset& asset, TGltfContent& content, int root, bool applyRotations,
                std::vector<std::string>& warnings)
        : Asset(asset), Content(content), ApplyRotations(applyRotations),
          Warnings(warnings), Parents{root}, Images{std::nullopt} {}

    TWalkStep Enter(const TNIFNode& object, int, bool) override {
        // Kept in step with the walk first: Leave follows every Enter, also one that fails.
        const auto* placed = dynamic_cast<const TTransformableObject*>(&object);
        const std::optional<int32_t> own = placed ? OwnImage(*placed) : std::nullopt;
        Images.push_back(own ? own : Images.back());
        Parents.push_back(Parents.back());
        if (++Entered > DrawObjectBudget) {
            Warnings.push_back(Format("Export cut short: more than %lld objects",
                                      static_cast<long long>(DrawObjectBudget)));
            return TWalkStep::Stop;
        }
        const int node = Asset.AddNode(Utf8Text(ObjectName(object)), Parents.back());
        Parents.back() = node;
        if (placed != nullptr)
            SetTransform(Asset.Node(node), *placed);
        if (const auto* shape = dynamic_cast<const TNiTriShape*>(&object))
            Asset.Node(node).mesh = Content.MeshFor(*shape, Images.back());
        return TWalkStep::Descend;
    }

    void Leave(const TNIFNode&, int) override {
        Parents.pop_back();
        Images.pop_back();
    }

  private:
    void SetTransform(tinygltf::Node& node, const TTransformableObject& object) {
        const float* t = object.Translation;
        if (std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2])) {
            if (t[0] != 0 || t[1] != 0 || t[2] != 0)
                node.translation = {t[0], t[1], t[2]};
        } else {
            Warn(object, "translation is not finite: left out");
        }
        double scale = object.Scale;
        if (!std::isfinite(scale)) {
            Warn(object, "scale is not finite: left out");
            scale = 1;
        }
        if (ApplyRotations)
            SetRotation(node, object, scale);
        if (scale != 1)
            node.scale = {scale, scale, scale};
    }

    // A mirroring matrix is a turn and a scale by -1.
    void SetRotation(tinygltf::Node& node, const TTransformableObject& object, double& scale) {
        std::array<double, 9> r;
        std::copy(std::begin(object.Rotation), std::end(object.Rotation), r.begin());
        if (!IsOrthonormal(r)) {
            Warn(object, "rotation is no rotation matrix: left out");
            return;
        }
        if (Determinant(r) < 0) {
            for (double& v : r)
                v = -v;
            scale = -scale;
        }
        const TQuaternion q = QuaternionOf(r);
        if (q[3] < 1)
            node.rotation.assign(q.begin(), q.end());
    }

    void Warn(const TTransformableObject& object, const std::string& text) {
        Warnings.push_back("Node \"" + Utf8Text(object.Name) + "\" (ID " +
                           std::to_string(object.ID) + "): " + text);
    }

    TGltfAsset& Asset;
    TGltfContent& Content;
    const bool ApplyRotations;
    std::vector<std::string>& Warnings;
    std::vector<int> Parents;                   // the node of each open object
    std::vector<std::optional<int32_t>> Images; // the image each open object draws with
    int64_t Entered = 0;
};

// A turn of -90 degrees about X takes the model's Z axis to glTF's Y axis.
void AddUpAxisRoot(TGltfAsset& asset) {
    const int root = asset.AddNode("Z-up to Y-up", -1);
    asset.Node(root).rotation = {-std::sqrt(0.5), 0, 0, std::sqrt(0.5)};
}

} // namespace

TGltfExportSummary ExportGltf(const TNIFFile& model, const TNIFNode* start,
                              std::span<const TNIFNode* const> ancestors,
                              const std::vector<TTextureRoot>& textureRoots,
                              const std::string& outputPath, const TGltfExportOptions& options) {
    TGltfExportSummary summary;
    TGltfAsset asset(outputPath);
    AddUpAxisRoot(asset);
    TGltfContent content(asset, model, textureRoots, summary.Warnings);
    TExportWalk walk(asset, content, 0, options.ApplyRotations, summary.Warnings);
    WalkScene(start, walk, ancestors);
    asset.Write();
    summary.Nodes = asset.NodeCount() - 1;
    summary.Meshes = asset.MeshCount();
    summary.Triangles = content.Triangles();
    summary.Textures = asset.TextureCount();
    return summary;
}

TGltfExportSummary ExportGltf(const TNIFFile& model, const TNIFNode* start,
                              std::span<const TNIFNode* const> ancestors,
                              const std::string& textureFolder, const std::string& outputPath,
                              const TGltfExportOptions& options) {
    return ExportGltf(model, start, ancestors,
                      {{TTextureRootKind::ModelFolder, textureFolder, false}}, outputPath, options);
}

std::vector<const TNIFNode*> TreeAncestors(const std::vector<TTreeItem>& items, size_t index) {
    std::vector<const TNIFNode*> ancestors;
    if (index >= items.size())
        return ancestors;
    int depth = items[index].Depth;
    for (size_t i = index; i-- > 0 && depth > 0;)
        if (items[i].Depth == depth - 1) {
            ancestors.push_back(items[i].Object);
            --depth;
        }
    std::reverse(ancestors.begin(), ancestors.end());
    return ancestors;
}

std::string SummaryLine(const TGltfExportSummary& summary) {
    return Format("%d nodes, %d meshes, %lld triangles, %d textures, %zu warnings", summary.Nodes,
                  summary.Meshes, static_cast<long long>(summary.Triangles), summary.Textures,
                  summary.Warnings.size());
}

/*
 * Builds a glTF asset from the objects reached from a start object, in two scene walks over one
 * shared TGltfContent. TBindingWalk only replays the viewer's texture binding to learn which image
 * is bound when the paint starts. TExportWalk starts from that binding and adds a node for each
 * object entered, with its placement and the mesh for its shape and bound image. Each walk holds
 * its own copy of one TNodeBudget, so each counts its nodes and name bytes from zero and throws
 * before passing the limits. ExportGltf checks the target, builds and then writes; BuildGltf
 * leaves the writing to its caller.
 */
#include "GltfExport.h"

#include "AtomicFile.h"
#include "Exceptions.h"
#include "Format.h"
#include "GltfAsset.h"
#include "GltfContent.h"
#include "SceneWalk.h"
#include "TextureBinding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace {

using TQuaternion = std::array<double, 4>; // x, y, z, w

// p' = R p for R row-major; the rows of R are Rotation in file order.
TQuaternion QuaternionOf(const std::array<double, 9>& r) {
    TQuaternion q;
    // The branch takes the largest of the trace and the three diagonal terms, so s stays well away
    // from zero. For the identity the trace is 3 and s = sqrt(4) * 2 = 4, giving (0, 0, 0, 1).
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
    // Normalising absorbs the rounding of a matrix that IsOrthonormal passed only within its
    // tolerance.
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
            // Every pair is checked in both orders. Written as a negated less-than, so a NaN entry
            // fails the test.
            if (!(std::abs(dot - (a == b ? 1 : 0)) < 1e-3))
                return false;
        }
    return true;
}

double Determinant(const std::array<double, 9>& r) {
    // A negative value marks a mirroring matrix, which SetRotation splits into a turn and a scale
    // by -1.
    return r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
           r[2] * (r[3] * r[7] - r[4] * r[6]);
}

std::string_view ObjectName(const TNIFNode& object) {
    const auto* named = dynamic_cast<const TNiAVObject*>(&object);
    // Objects without a stored name are named by their class, both in the asset and in the
    // budget's byte count.
    return named != nullptr ? std::string_view(named->Name) : object.ClassName();
}

// The node limits (ExportNodeFloor) for one model, and what the nodes made so far have taken.
// Counted in each walk, so that a model past them costs no more than the limits allow before
// the export fails.
class TNodeBudget {
  public:
    // For 100 objects whose names hold 2,000 bytes, MaxNodes = 2048 + 16 * 100 = 3648 and
    // MaxNameBytes = 131072 + 16 * 2000 = 163072.
    explicit TNodeBudget(const TNIFFile& model) {
        int64_t nameBytes = 0;
        for (const auto& object : model.Objects)
            nameBytes += static_cast<int64_t>(ObjectName(*object).size());
        MaxNodes = ExportNodeFloor + ExportFanOut * model.Count();
        MaxNameBytes = ExportNameFloor + ExportFanOut * nameBytes;
    }

    void Take(std::string_view name) {
        // The node is counted before the check, so the (MaxNodes + 1)th Take throws. Its name
        // bytes are added only after the node passes.
        if (++Nodes > MaxNodes)
            throw Exception(
                Format("Export too large: more than %lld nodes", static_cast<long long>(MaxNodes)));
        NameBytes += static_cast<int64_t>(name.size());
        if (NameBytes > MaxNameBytes)
            throw Exception(Format("Export too large: more than %lld bytes of node names",
                                   static_cast<long long>(MaxNameBytes)));
    }

  private:
    int64_t MaxNodes = 0, MaxNameBytes = 0;
    int64_t Nodes = 0, NameBytes = 0;
};

// The binding the viewer's paint of the selection starts with: the one its previous paint left,
// which is the walk's last binding, or when the walk binds nothing the texture the load made last.
class TBindingWalk : public TSceneVisitor {
  public:
    // HasTexture's warnings name *Object, which Enter sets before Binding.Enter calls back.
    // Warnings raised here are given once per ID, so the export walk does not repeat them.
    TBindingWalk(TGltfContent& content, std::optional<int32_t> loadedLast, TNodeBudget budget)
        : Budget(budget),
          Binding(
              [this, &content](int32_t imageID) { return content.HasTexture(imageID, *Object); },
              loadedLast, [&content](int32_t imageID) { return content.NamesImage(imageID); }) {}

    TWalkStep Enter(const TNIFNode& object, int, bool) override {
        // Stops without a warning; the export walk, which stops at the same count, gives it.
        if (++Entered > DrawObjectBudget)
            return TWalkStep::Stop;
        const std::string name(ObjectName(object));
        Budget.Take(name);
        Object = &name;
        // Only transformable objects carry properties that bind; other objects leave the binding
        // as it was.
        if (const auto* placed = dynamic_cast<const TTransformableObject*>(&object))
            Binding.Enter(*placed);
        return TWalkStep::Descend;
    }
    void Leave(const TNIFNode&, int) override {}

    std::optional<int32_t> Bound() const { return Binding.Bound(); }

  private:
    TNodeBudget Budget;
    const std::string* Object = nullptr; // the object whose properties bind, for warnings
    TTextureBinding Binding;
    int64_t Entered = 0;
};

class TExportWalk : public TSceneVisitor {
  public:
    TExportWalk(TGltfAsset& asset, TGltfContent& content, TAssetFrame frame, bool applyRotations,
                std::optional<int32_t> bound, TNodeBudget budget,
                std::vector<std::string>& warnings)
        : Asset(asset), Content(content), Frame(frame), ApplyRotations(applyRotations),
          Warnings(warnings), Budget(budget), Parents{-1},
          Binding([this](int32_t imageID) { return Content.HasTexture(imageID, *Object); }, bound,
                  [this](int32_t imageID) { return Content.NamesImage(imageID); }) {}

    TWalkStep Enter(const TNIFNode& object, int, bool) override {
        // Kept in step with the walk first: Leave follows every Enter, also one that fails.
        const auto* placed = dynamic_cast<const TTransformableObject*>(&object);
        // Each object's entry starts as its parent's node, so the Stop just below still leaves a
        // slot for Leave to pop. Parents begins as {-1}, so the start object's node has no parent.
        Parents.push_back(Parents.back());
        if (++Entered > DrawObjectBudget) {
            Warnings.push_back(Format("Export cut short: more than %lld objects",
                                      static_cast<long long>(DrawObjectBudget)));
            return TWalkStep::Stop;
        }
        const std::string name(ObjectName(object));
        Budget.Take(name);
        // Utf8Text turns a zero byte into U+2400, because tinygltf's writer would end the name
        // there.
        const int node = Asset.AddNode(Utf8Text(name), Parents.back());
        // Children entered later find this node at Parents.back() as their parent.
        Parents.back() = node;
        if (placed != nullptr) {
            SetTransform(Asset.Node(node), *placed);
            Object = &name;
            Binding.Enter(*placed);
        }
        if (const auto* shape = dynamic_cast<const TNiTriShape*>(&object))
            Asset.Node(node).mesh = Content.MeshFor(*shape, Binding.Bound());
        return TWalkStep::Descend;
    }

    void Leave(const TNIFNode&, int) override { Parents.pop_back(); }

  private:
    void SetTransform(tinygltf::Node& node, const TTransformableObject& object) {
        const float* t = object.Translation;
        // A non-finite translation is left out entirely, and a zero translation is not written, so
        // the node keeps glTF's default.
        if (std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2])) {
            if (t[0] != 0 || t[1] != 0 || t[2] != 0) {
                const std::array<double, 3> p = Frame.Position(t[0], t[1], t[2]);
                node.translation.assign(p.begin(), p.end());
            }
        } else {
            Warn(object, "translation is not finite: left out");
        }
        double scale = object.Scale;
        if (!std::isfinite(scale)) {
            Warn(object, "scale is not finite: left out");
            scale = 1;
        }
        // The rotation comes before the scale is written because SetRotation may turn the scale
        // negative. A mirrored object with scale 2 is written with scale (-2, -2, -2).
        if (ApplyRotations)
            SetRotation(node, object, scale);
        if (scale != 1)
            node.scale = {scale, scale, scale};
    }

    // A mirroring matrix is a turn and a scale by -1.
    void SetRotation(tinygltf::Node& node, const TTransformableObject& object, double& scale) {
        std::array<double, 9> r;
        std::copy(std::begin(object.Rotation), std::end(object.Rotation), r.begin());
        // The rotation is dropped when the matrix is not orthonormal, and the scale is then left
        // as it was.
        if (!IsOrthonormal(r)) {
            Warn(object, "rotation is no rotation matrix: left out");
            return;
        }
        if (Determinant(r) < 0) {
            // Negating all nine entries of a 3x3 matrix flips the sign of its determinant. For
            // example, diag(1, 1, -1) becomes diag(-1, -1, 1), a half turn about Z, and the scale
            // of -1 restores the mirror.
            for (double& v : r)
                v = -v;
            scale = -scale;
        }
        const TQuaternion q = Frame.Rotation(QuaternionOf(r));
        // A w of 1 is no turn, so the node keeps glTF's default rotation.
        if (q[3] < 1)
            node.rotation.assign(q.begin(), q.end());
    }

    // Once per object: an object reached through many parents is one object of the file, and
    // its warnings must not grow with the paths to it.
    void Warn(const TTransformableObject& object, const std::string& text) {
        // The key is the object together with the text, so each different problem of one object is
        // still reported once.
        if (!Warned.insert({&object, text}).second)
            return;
        Warnings.push_back("Node \"" + Utf8Text(object.Name) + "\" (ID " +
                           std::to_string(object.ID) + "): " + text);
    }

    TGltfAsset& Asset;
    TGltfContent& Content;
    const TAssetFrame Frame;
    const bool ApplyRotations;
    std::vector<std::string>& Warnings;
    TNodeBudget Budget;
    // Pushed in Enter and popped in Leave, so back() is always the node of the innermost open
    // object.
    std::vector<int> Parents;            // the node of each open object
    const std::string* Object = nullptr; // the object whose properties bind, for warnings
    TTextureBinding Binding;
    std::set<std::pair<const TTransformableObject*, std::string>> Warned;
    int64_t Entered = 0;
};

} // namespace

TGltfExportSummary ExportGltf(const TNIFFile& model, const TNIFNode* start,
                              std::span<const TNIFNode* const> ancestors,
                              const std::vector<TTextureRoot>& textureRoots,
                              const std::string& outputPath, const TGltfExportOptions& options) {
    TGltfAsset asset(outputPath);
    // Refused before the work, as every writer refuses a target that is not a regular file.
    CheckWritableTarget(outputPath);
    // Write comes only after the build succeeds, so a build that throws (for example, past the
    // node budget) writes no file.
    TGltfExportSummary summary = BuildGltf(model, start, ancestors, textureRoots, asset, options);
    asset.Write();
    return summary;
}

TGltfExportSummary BuildGltf(const TNIFFile& model, const TNIFNode* start,
                             std::span<const TNIFNode* const> ancestors,
                             const std::vector<TTextureRoot>& textureRoots, TGltfAsset& asset,
                             const TGltfExportOptions& options) {
    TGltfExportSummary summary;
    // The frame is made once and shared, so nodes and meshes are turned and scaled alike.
    const TAssetFrame frame{options.Up == TUpAxis::Y, options.Scale};
    TGltfContent content(asset, model, textureRoots, frame, summary.Warnings);
    const TNodeBudget budget(model);
    // The first walk starts from the image the viewer's load bound last and must finish before the
    // export walk, which needs its final binding.
    TBindingWalk binding(content, content.LastLoadedImage(), budget);
    WalkScene(start, binding, ancestors);
    TExportWalk walk(asset, content, frame, options.ApplyRotations, binding.Bound(), budget,
                     summary.Warnings);
    WalkScene(start, walk, ancestors);
    // Counts are read from the asset after the second walk, so they include shared meshes only
    // once.
    summary.Nodes = asset.NodeCount();
    summary.Meshes = asset.MeshCount();
    summary.Triangles = content.Triangles();
    summary.Textures = asset.TextureCount();
    return summary;
}

TGltfExportSummary ExportGltf(const TNIFFile& model, const TNIFNode* start,
                              std::span<const TNIFNode* const> ancestors,
                              const std::string& textureFolder, const std::string& outputPath,
                              const TGltfExportOptions& options) {
    // Wraps the one folder as a single model-folder root and defers to the root-list overload.
    return ExportGltf(model, start, ancestors,
                      {{TTextureRootKind::ModelFolder, textureFolder, false}}, outputPath, options);
}

TGltfExportSummary BuildGltf(const TNIFFile& model, const TNIFNode* start,
                             std::span<const TNIFNode* const> ancestors,
                             const std::string& textureFolder, TGltfAsset& asset,
                             const TGltfExportOptions& options) {
    return BuildGltf(model, start, ancestors,
                     {{TTextureRootKind::ModelFolder, textureFolder, false}}, asset, options);
}

std::string SummaryLine(const TGltfExportSummary& summary) {
    // The triangle count is 64-bit and is passed as long long to match %lld.
    return Format("%d nodes, %d meshes, %lld triangles, %d textures, %zu warnings", summary.Nodes,
                  summary.Meshes, static_cast<long long>(summary.Triangles), summary.Textures,
                  summary.Warnings.size());
}

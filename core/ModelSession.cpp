/*
 * Implements the session's loads. Load and Reload both go through LoadAt, which wraps the window's
 * hooks so that the session records the texture roots, path and position at the moment the
 * pipeline reports them. LoadAt then adds the absolute path to the recent list. Step lists the
 * current model's collection, tries each candidate in the order StepOrder gives, and stops at the
 * first one that loads.
 */
#include "ModelSession.h"

#include "Exceptions.h"
#include "Format.h"
#include "PathText.h"

#include <filesystem>

namespace {

// Falls back to the path as given when the absolute form cannot be worked out, so Recent still
// gets an entry; otherwise dot parts are folded, e.g. "a/./b.nif" under /x becomes "/x/a/b.nif".
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::string ErrorMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace

TLoadResult TModelSession::Load(const TModelPath& path, const TLoadHooks& hooks) {
    return LoadAt(path, "", hooks);
}

TLoadResult TModelSession::LoadAt(const TModelPath& path, const std::string& position,
                                  const TLoadHooks& hooks) {
    TLoadHooks own = hooks;
    // The lambdas capture hooks, path and position by reference, which holds only because
    // LoadModelFile calls them within this call.
    own.RootsFound = [this, &hooks](const std::vector<TTextureRoot>& roots) {
        FRoots = roots;
        if (hooks.RootsFound)
            hooks.RootsFound(roots);
    };
    own.Opened = [this, &hooks, &path, &position](const std::string& opened) {
        FPath = path;
        FPosition = position;
        if (hooks.Opened)
            hooks.Opened(opened);
    };
    TLoadRequest request{path};
    request.UserTextureRoots = UserTextureRoots;
    request.KeptTextureRoots = KeptTextureRoots;
    TLoadResult result = LoadModelFile(request, Model, own);
    // Reached only when LoadModelFile returns, so a failed load leaves Recent unchanged even
    // though FPath may already name the new file.
    Recent.Add(AbsolutePath(path.Path()));
    return result;
}

std::optional<TModelPath> TModelSession::Step(int direction, const TLoadHooks& hooks) {
    if (FPath.Empty())
        return std::nullopt;
    const TModelCollection collection = ListModelCollection(FPath);
    const std::vector<size_t> order = StepOrder(collection, direction);
    if (order.empty()) {
        if (hooks.Log)
            hooks.Log("No other model beside " + FPath.Path());
        return std::nullopt;
    }
    const std::string from = FPath.File();
    for (const size_t index : order) {
        const TModelPath& path = collection.Paths[index];
        try {
            // The position is one-based, e.g. index 1 of 31 paths gives " (2/31)"; a load that
            // throws is logged and the next index is tried.
            LoadAt(path, Format(" (%zu/%zu)", index + 1, collection.Paths.size()), hooks);
            return path;
        } catch (...) {
            if (hooks.Log)
                hooks.Log("Skipped " + path.Path() + ": " + ErrorMessage(std::current_exception()));
        }
    }
    // When from has no parent part, the message names "." instead.
    const std::string folder = std::filesystem::path(from).parent_path().string();
    throw Exception("No other model in " + (folder.empty() ? "." : folder) + " could be loaded");
}

bool TModelSession::Reload(const TLoadHooks& hooks) {
    if (FPath.Empty())
        return false;
    // Copies: the load replaces both as soon as the file is open.
    const TModelPath path = FPath;
    const std::string position = FPosition;
    LoadAt(path, position, hooks);
    return true;
}

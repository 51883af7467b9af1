#include "TextureRoots.h"

#include "ArchivePath.h"
#include "AsciiText.h"
#include "Exceptions.h"
#include "FileKind.h"
#include "FolderIndex.h"
#include "KeptArchive.h"
#include "ModelPath.h"
#include "MPKFile.h"
#include "MPKMagic.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path.empty() ? "." : path, ec);
}

// The folder as an absolute path without "." or ".." parts, ending with '/': one spelling per
// folder, so that roots and their kept indexes compare equal however the path was typed.
std::string AbsoluteFolder(const std::string& folder) {
    std::error_code ec;
    std::string path = fs::absolute(folder.empty() ? "." : folder, ec).lexically_normal().string();
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// The names in folder equal to name without regard to case that are folders, in byte order.
std::vector<std::string> FolderVariants(const std::string& folder, const std::string& name) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator entry(folder.empty() ? "." : folder, ec), end; !ec && entry != end;
         entry.increment(ec)) {
        const std::string found = entry->path().filename().string();
        if (AsciiSameText(found, name) && IsFolder(folder + found))
            names.push_back(found);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The folder as spelled when it exists, else with each part that does not exist as spelled
// matched without regard to case (the first match in byte order); as spelled when a part has no
// match. The model's folder is a name typed on this system and normally exists as it is.
std::string MatchFolderCase(const std::string& folder) {
    if (IsFolder(folder))
        return folder;
    std::string found;
    for (size_t start = 0; start < folder.size();) {
        const size_t slash = std::min(folder.find('/', start), folder.size());
        std::string part = folder.substr(start, slash - start);
        if (!part.empty() && part != "." && part != ".." && !IsFolder(found + part)) {
            const std::vector<std::string> variants = FolderVariants(found, part);
            if (variants.empty())
                return folder;
            part = variants.front();
        }
        found += part + '/';
        start = slash + 1;
    }
    return found;
}

// The archive the model comes from: the one it is an entry of, or the model's own file when that
// is an archive by its name or first bytes.
std::optional<std::string> ModelArchive(const TModelPath& model) {
    if (model.InArchive() || (model.IsArchive() && IsRegularFile(model.File())))
        return model.File();
    return std::nullopt;
}

bool HoldsTexturesFolder(const std::string& folder) {
    return !FolderVariants(folder, "textures").empty();
}

// The nearest folder from folder (absolute, ending with '/') upwards that holds a "textures"
// folder in any letter case.
std::optional<std::string> FindDataRoot(const std::string& folder) {
    fs::path current = fs::path(folder).parent_path();
    while (true) {
        std::string text = current.string();
        if (text.empty() || text.back() != '/')
            text += '/';
        if (HoldsTexturesFolder(text))
            return text;
        if (current == current.root_path() || current.parent_path() == current)
            return std::nullopt;
        current = current.parent_path();
    }
}

std::string RootIdentity(const TTextureRoot& root) {
    if (!root.Archive)
        return AbsoluteFolder(root.Path);
    std::error_code ec;
    return fs::absolute(root.Path, ec).lexically_normal().string();
}

bool IsTexturesPart(const std::string& part) {
    return AsciiSameText(part, "textures");
}

// The parts joined with '/', ".." taking back the part before it; none when a ".." would leave
// the root.
std::optional<std::string> JoinInsideRoot(const std::vector<std::string>& parts) {
    std::vector<std::string> kept;
    for (const std::string& part : parts) {
        if (part != "..") {
            kept.push_back(part);
        } else if (kept.empty()) {
            return std::nullopt;
        } else {
            kept.pop_back();
        }
    }
    if (kept.empty())
        return std::nullopt;
    std::string joined = kept.front();
    for (size_t i = 1; i < kept.size(); ++i)
        joined += '/' + kept[i];
    return joined;
}

// The stored name's parts: backslashes separate, a drive letter, empty and "." parts go.
std::vector<std::string> NameParts(const std::string& storedName) {
    std::string name = storedName;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        name.erase(0, 2);
    std::vector<std::string> parts;
    for (size_t start = 0; start <= name.size();) {
        const size_t slash = std::min(name.find('/', start), name.size());
        std::string part = name.substr(start, slash - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = slash + 1;
    }
    return parts;
}

// The extension of the last part ('/' and '\' both separate), from its last dot.
std::string_view LastExtension(std::string_view path) {
    const size_t separator = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator))
        return {};
    return path.substr(dot);
}

std::string WithDdsExtension(const std::string& name) {
    const std::string_view extension = LastExtension(name);
    return name.substr(0, name.size() - extension.size()) + ".dds";
}

} // namespace

const char* TextureRootKindName(TTextureRootKind kind) {
    switch (kind) {
    case TTextureRootKind::ModelFolder:
        return "model folder";
    case TTextureRootKind::ModelArchive:
        return "model archive";
    case TTextureRootKind::DataRoot:
        return "data root";
    case TTextureRootKind::User:
        break;
    }
    return "texture root";
}

std::string DescribeTextureRoot(const TTextureRoot& root) {
    return std::string(TextureRootKindName(root.Kind)) + " " + root.Path;
}

namespace {

std::vector<TTextureRoot> RootsFor(const std::string& folder,
                                   const std::optional<std::string>& archive,
                                   const std::vector<std::string>& userRoots,
                                   const std::vector<std::string>& keptRoots) {
    std::vector<TTextureRoot> roots;
    // The viewer keeps any number of roots: one compare per root, not per pair of them.
    std::unordered_set<std::string> identities;
    const auto add = [&](TTextureRoot root) {
        if (identities.insert(RootIdentity(root)).second)
            roots.push_back(std::move(root));
    };
    add({TTextureRootKind::ModelFolder, folder, false});
    if (archive)
        add({TTextureRootKind::ModelArchive, *archive, true});
    if (const std::optional<std::string> dataRoot =
            FindDataRoot(AbsoluteFolder(MatchFolderCase(folder))))
        add({TTextureRootKind::DataRoot, *dataRoot, false});
    for (const std::string& user : userRoots) {
        std::optional<TTextureRoot> root = UserTextureRoot(user);
        if (!root)
            throw EFOpenError(user);
        add(std::move(*root));
    }
    for (const std::string& kept : keptRoots)
        if (std::optional<TTextureRoot> root = UserTextureRoot(kept))
            add(std::move(*root));
    return roots;
}

} // namespace

std::vector<TTextureRoot> TextureRootsFor(const std::string& text, const std::string& path,
                                          const std::vector<std::string>& userRoots,
                                          const std::vector<std::string>& keptRoots) {
    const TModelPath opened = TModelPath::Named(path);
    return RootsFor(text == path ? opened.TextureFolder() : TModelPath::Named(text).TextureFolder(),
                    ModelArchive(opened), userRoots, keptRoots);
}

std::vector<TTextureRoot> TextureRootsFor(const TModelPath& model,
                                          const std::vector<std::string>& userRoots,
                                          const std::vector<std::string>& keptRoots) {
    return RootsFor(model.TextureFolder(), ModelArchive(model), userRoots, keptRoots);
}

std::optional<TTextureRoot> UserTextureRoot(const std::string& path) {
    if (IsRegularFile(path))
        return TTextureRoot{TTextureRootKind::User, path, true};
    // "" is the working folder, as for the model's folder.
    if (IsFolder(path))
        return TTextureRoot{TTextureRootKind::User,
                            path.empty() || path.back() == '/' ? path : path + '/', false};
    return std::nullopt;
}

std::optional<std::string> TextureNameRefusal(const std::string& storedName) {
    const size_t separators = static_cast<size_t>(std::count_if(
        storedName.begin(), storedName.end(), [](char c) { return c == '\\' || c == '/'; }));
    if (separators >= MaxTextureNameParts && NameParts(storedName).size() > MaxTextureNameParts)
        return "not looked up: the name has more than " + std::to_string(MaxTextureNameParts) +
               " parts";
    return std::nullopt;
}

std::vector<std::string> TextureNameCandidates(const std::string& storedName) {
    if (storedName.find('\0') != std::string::npos || TextureNameRefusal(storedName))
        return {};
    const std::vector<std::string> parts = NameParts(storedName);
    if (parts.empty())
        return {};
    std::vector<std::vector<std::string>> forms{parts};
    if (!IsTexturesPart(parts.front())) {
        forms.push_back({"textures"});
        forms.back().insert(forms.back().end(), parts.begin(), parts.end());
    }
    const auto textures = std::find_if(parts.begin() + 1, parts.end(), IsTexturesPart);
    if (textures != parts.end())
        forms.emplace_back(textures, parts.end());
    forms.push_back({parts.back()});
    std::vector<std::string> names;
    for (const std::vector<std::string>& form : forms) {
        const std::optional<std::string> name = JoinInsideRoot(form);
        if (name && std::find(names.begin(), names.end(), *name) == names.end())
            names.push_back(*name);
    }
    return names;
}

struct TTextureFinder::TRootState {
    std::string Folder; // as matched in letter case: the prefix of the paths found
    std::shared_ptr<TFolderIndex> Index;
    std::shared_ptr<TMPKFile> Archive; // none when it cannot be read
};

TTextureFinder::TTextureFinder(std::vector<TTextureRoot> roots) : FRoots(std::move(roots)) {
    FStates.resize(FRoots.size());
}

TTextureFinder::~TTextureFinder() = default;

TTextureFinder::TRootState& TTextureFinder::State(size_t root) {
    std::unique_ptr<TRootState>& state = FStates[root];
    if (state)
        return *state;
    state = std::make_unique<TRootState>();
    if (!FRoots[root].Archive) {
        state->Folder = MatchFolderCase(FRoots[root].Path);
        state->Index = TFolderIndex::For(AbsoluteFolder(state->Folder));
        return *state;
    }
    try {
        state->Archive = OpenKeptArchive(FRoots[root].Path);
    } catch (const std::exception&) {
        // A damaged archive holds no texture the lookup can use; the model's own load says why.
        state->Archive.reset();
    }
    return *state;
}

std::optional<TTextureHit> TTextureFinder::FindIn(size_t root, const std::string& name,
                                                  const std::string& ddsName) {
    TRootState& state = State(root);
    const auto look = [&](const std::string& wanted) -> std::optional<TTextureHit> {
        if (state.Index) {
            const std::optional<std::string> relative = state.Index->Find(wanted);
            if (relative)
                return TTextureHit{root, state.Folder + *relative, -1};
        } else if (state.Archive) {
            const int32_t entry = state.Archive->IndexOf(wanted);
            if (entry >= 0)
                return TTextureHit{
                    root, FRoots[root].Path + "/" + state.Archive->Entries.Items(entry).EntryName,
                    entry};
        }
        return std::nullopt;
    };
    std::optional<TTextureHit> hit = look(name);
    if (!hit && ddsName != name)
        hit = look(ddsName);
    // A file found under another extension is not replaced by its ".dds" twin.
    if (!hit || !AsciiSameText(LastExtension(hit->Source), ".dds"))
        return std::nullopt;
    return hit;
}

bool TTextureFinder::Holds(size_t root) {
    TRootState& state = State(root);
    if (state.Index)
        return !state.Index->KnownEmpty();
    return state.Archive != nullptr;
}

std::optional<TTextureHit> TTextureFinder::Find(const std::string& storedName,
                                                std::vector<std::string>* tried) {
    const std::vector<std::string> names = TextureNameCandidates(storedName);
    std::vector<std::string> ddsNames;
    for (const std::string& name : names)
        ddsNames.push_back(WithDdsExtension(name));
    size_t more = 0;
    for (size_t root = 0; root < FRoots.size(); ++root) {
        // Thousands of kept roots, most of them empty, cost one listing each, not one look per
        // name.
        if (names.empty() || !Holds(root))
            continue;
        for (size_t i = 0; i < names.size(); ++i) {
            if (tried && tried->size() < MaxTriedPlaces)
                tried->push_back(FRoots[root].Path + (FRoots[root].Archive ? "/" : "") + names[i]);
            else if (tried)
                ++more;
            if (std::optional<TTextureHit> hit = FindIn(root, names[i], ddsNames[i]))
                return hit;
        }
    }
    if (more > 0)
        tried->push_back("and " + std::to_string(more) + " more");
    return std::nullopt;
}

std::unique_ptr<TStream> TTextureFinder::Open(const TTextureHit& hit) {
    if (hit.Entry < 0)
        return std::make_unique<TFileStream>(hit.Source);
    return State(hit.Root).Archive->Extract(hit.Entry);
}

void TTextureFinder::Read(const TTextureHit& hit, TDDSImage& dds) {
    if (hit.Entry < 0) {
        dds.LoadFromFile(hit.Source);
        return;
    }
    const std::unique_ptr<TMemoryStream> entry = State(hit.Root).Archive->Extract(hit.Entry);
    dds.LoadFromStream(*entry);
}

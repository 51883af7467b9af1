// Where a model's textures are looked for: an ordered list of roots (folders and MPAK archives),
// tried in order for each stored name, each with an index built on first use so that a name
// costs a map find however many files the root holds.
#pragma once

#include "DDSImage.h"
#include "ModelPath.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class TTextureRootKind { ModelFolder, ModelArchive, DataRoot, User };

struct TTextureRoot {
    TTextureRootKind Kind = TTextureRootKind::ModelFolder;
    // A folder: a prefix that ends with '/', or "" for the working folder. An archive: its file.
    std::string Path;
    bool Archive = false;
};

// "model folder", "model archive", "data root" or "texture root" (one the user gave).
const char* TextureRootKindName(TTextureRootKind kind);

// "<kind> <path>", as the tools and windows name a root.
std::string DescribeTextureRoot(const TTextureRoot& root);

// The roots for a model, in the order they are tried: its texture folder (of the path as typed;
// the lookup's old and first place), the archive the model came from,
// the data root (the nearest folder above the model that holds a "textures" folder in any letter
// case), then userRoots in order (an archive when the path names a regular file, else a folder),
// then keptRoots likewise. A root that is the same folder or file as an earlier one is left out.
// Raises EFOpenError for a user root that is neither a folder nor a file; a kept root (one the
// viewer remembers from an earlier run) that names nothing is left out, so its names are simply
// not found.
std::vector<TTextureRoot> TextureRootsFor(const TModelPath& model,
                                          const std::vector<std::string>& userRoots,
                                          const std::vector<std::string>& keptRoots = {});
// The same for a model opened by path, its textures looked up beside text (the path as typed).
std::vector<TTextureRoot> TextureRootsFor(const std::string& text, const std::string& path,
                                          const std::vector<std::string>& userRoots,
                                          const std::vector<std::string>& keptRoots = {});

// The root a path the user gave stands for: an archive when it names a regular file, a folder
// when it names one; none when it names neither (a root that has gone since it was chosen).
std::optional<TTextureRoot> UserTextureRoot(const std::string& path);

// Deeper names are not looked up: no texture lies 256 folders down, and a hostile name of
// 100,000 parts would otherwise cost a walk and a copy per part in every root.
constexpr size_t MaxTextureNameParts = 256;

// Why the stored name is not looked up at all ("not looked up: the name has more than 256
// parts"); none for a name the lookup tries.
std::optional<std::string> TextureNameRefusal(const std::string& storedName);

// The names a stored name is tried under in each root, in order: as stored, with "textures/" in
// front when its first part is not "textures", from its first "textures" part on, and its bare
// file name. Backslashes separate parts; drive letters, leading separators, empty and "." parts
// are dropped and ".." goes back one part, so that a name which would leave its root gives no
// name. Empty for a name holding a zero byte (the system would open another file) or one that
// TextureNameRefusal refuses.
std::vector<std::string> TextureNameCandidates(const std::string& storedName);

// What the lookup found for a stored name.
struct TTextureHit {
    size_t Root = 0;    // index in the finder's roots
    std::string Source; // the file's path, or "ARCHIVE/ENTRY" with the entry's stored name
    int32_t Entry = -1; // the archive's entry; -1 for a file
};

// The places a report lists for a texture not found; thousands of kept roots would otherwise
// make a list per image as long as the roots times the names.
constexpr size_t MaxTriedPlaces = 64;

// Looks stored names up in the roots. A folder root's index is kept between finders (and so
// between loads) while the modification times of the folders it listed are unchanged: a name
// added, removed or renamed changes its own folder's time, not its parents', so each listed
// folder is checked, not only the root. Not for use by several threads at once.
class TTextureFinder {
  public:
    explicit TTextureFinder(std::vector<TTextureRoot> roots);
    ~TTextureFinder();
    TTextureFinder(const TTextureFinder&) = delete;
    TTextureFinder& operator=(const TTextureFinder&) = delete;

    // In each root, each candidate name: the name itself, else (when that is missing) the name
    // with its extension replaced by ".dds"; only a ".dds" file or entry counts, and a candidate
    // found under another extension is not replaced by its ".dds" twin. A folder root that holds
    // nothing is passed over. tried, when given, receives each root-and-name looked at, in
    // order, the first MaxTriedPlaces of them and then "and <n> more".
    std::optional<TTextureHit> Find(const std::string& storedName,
                                    std::vector<std::string>* tried = nullptr);
    // Reads the file or entry as DDS; raises the loader's, the file's and the archive's errors.
    void Read(const TTextureHit& hit, TDDSImage& dds);
    // The file or entry as a stream at its start, for a reader that takes it a piece at a time
    // (an entry is inflated whole); raises the file's and the archive's errors.
    std::unique_ptr<TStream> Open(const TTextureHit& hit);
    const std::vector<TTextureRoot>& Roots() const { return FRoots; }

  private:
    struct TRootState;
    std::optional<TTextureHit> FindIn(size_t root, const std::string& name,
                                      const std::string& ddsName);
    bool Holds(size_t root);
    TRootState& State(size_t root);

    std::vector<TTextureRoot> FRoots;
    std::vector<std::unique_ptr<TRootState>> FStates;
};

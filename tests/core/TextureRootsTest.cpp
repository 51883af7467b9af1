// The texture roots: which names a stored name is tried under, which roots a model gets, the
// order in which they are asked, that no name leaves its root, and the kept folder index.
#include "TextureRoots.h"

#include "DdsWriter.h"
#include "Exceptions.h"
#include "FolderIndex.h"
#include "MpkWriter.h"
#include "NifWriter.h"
#include "TempFolder.h"
#include "TextureLookup.h"
#include "TextureReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A 4 x 4 DXT1 file of one colour.
std::string Dds(uint8_t red = 200) {
    TDdsDescription description;
    const std::vector<uint8_t> bytes = BuildSolidDds(description, {red, 0, 0, 255});
    return std::string(bytes.begin(), bytes.end());
}

std::string Describe(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += "[" + name + "]";
    return text;
}

// A data folder as games keep one: data/meshes/town/ holds the model, data/Textures/ (another
// letter case than the names) the textures; beside data, a folder the names try to reach.
struct TDataFolder {
    TTempFolder Temp{"nifview-roots"};
    std::string Models = Temp.Folder() + "data/meshes/town/";
    std::string DataRoot = Temp.Folder() + "data/";

    TDataFolder() {
        Temp.Write("data/meshes/town/");
        Temp.Write("data/Textures/Town/Wall.dds", Dds());
        // Reached from the model's folder by ..\outside, ..\..\outside and ..\..\..\outside.
        Temp.Write("data/meshes/outside/secret.dds", Dds());
        Temp.Write("data/outside/secret.dds", Dds());
        Temp.Write("outside/secret.dds", Dds());
    }
};

} // namespace

TEST(TextureNameCandidates, EachFormInOrderAndNoneLeavesTheRoot) {
    struct TCase {
        const char* Stored;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {"wood.tga", {"wood.tga", "textures/wood.tga"}},
        {"textures\\town\\wall.tga", {"textures/town/wall.tga", "wall.tga"}},
        {"Data\\TEXTURES\\wall.tga",
         {"Data/TEXTURES/wall.tga", "textures/Data/TEXTURES/wall.tga", "TEXTURES/wall.tga",
          "wall.tga"}},
        // Leaving the root: only what stays inside is tried.
        {"..\\..\\outside\\secret.tga", {"secret.tga"}},
        {"..\\textures\\wall.tga", {"textures/wall.tga", "wall.tga"}},
        {"a\\..\\..\\b.dds", {"b.dds"}},
        // Drive letters and leading separators are read inside the root.
        {"C:\\game\\textures\\a.dds",
         {"game/textures/a.dds", "textures/game/textures/a.dds", "textures/a.dds", "a.dds"}},
        {"\\\\server\\x.dds", {"server/x.dds", "textures/server/x.dds", "x.dds"}},
        {"/etc/passwd", {"etc/passwd", "textures/etc/passwd", "passwd"}},
        {"./a//b.dds", {"a/b.dds", "textures/a/b.dds", "b.dds"}},
        {"", {}},
        {"..", {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Describe(TextureNameCandidates(c.Stored)), Describe(c.Expected)) << c.Stored;
    EXPECT_TRUE(TextureNameCandidates(std::string("a\0b.dds", 7)).empty());
}

TEST(TextureRoots, ModelFolderArchiveDataRootThenUserRootsInOrder) {
    TDataFolder data;
    data.Temp.Write("data/meshes/town/town.npk", ArchiveOf("model"));
    const std::string extra = data.Temp.Write("extra.npk", ArchiveOf("x"));
    const std::string more = data.Temp.Write("more/");
    const std::string model = data.Models + "town.npk/model.nif";
    const std::vector<TTextureRoot> roots = TextureRootsFor(model, model, {extra, more, extra});
    ASSERT_EQ(roots.size(), 5u);
    EXPECT_EQ(DescribeTextureRoot(roots[0]), "model folder " + data.Models);
    EXPECT_EQ(DescribeTextureRoot(roots[1]), "model archive " + data.Models + "town.npk");
    EXPECT_EQ(DescribeTextureRoot(roots[2]), "data root " + data.DataRoot);
    EXPECT_EQ(DescribeTextureRoot(roots[3]), "texture root " + extra);
    EXPECT_EQ(DescribeTextureRoot(roots[4]), "texture root " + more);
    EXPECT_TRUE(roots[1].Archive && roots[3].Archive && !roots[4].Archive);

    // A plain model gets no archive root, and a model folder that is its own data root is
    // asked once.
    data.Temp.Write("data/meshes/town/textures/");
    const std::vector<TTextureRoot> plain =
        TextureRootsFor(data.Models + "house.nif", data.Models + "house.nif", {});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].Kind, TTextureRootKind::ModelFolder);

    try {
        TextureRootsFor(model, model, {data.Temp.File("nothing")});
        FAIL() << "a root that names nothing was taken";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.Message, "Cannot open file " + data.Temp.File("nothing"));
    }
}

// The viewer's remembered roots come after the command line's, each asked once; one that has
// gone since it was chosen is left out instead of ending the load.
TEST(TextureRoots, KeptRootsFollowTheUserRootsAndAGoneOneIsLeftOut) {
    TDataFolder data;
    const std::string model = data.Models + "house.nif";
    const std::string extra = data.Temp.Write("extra.npk", ArchiveOf("x"));
    const std::string more = data.Temp.Write("more/");
    const std::string gone = data.Temp.File("gone");
    const std::vector<TTextureRoot> roots =
        TextureRootsFor(model, model, {more}, {gone, extra, more + "/", data.DataRoot});
    ASSERT_EQ(roots.size(), 4u);
    EXPECT_EQ(DescribeTextureRoot(roots[2]), "texture root " + more);
    EXPECT_EQ(DescribeTextureRoot(roots[3]), "texture root " + extra);
    EXPECT_TRUE(roots[3].Archive);

    EXPECT_FALSE(UserTextureRoot(gone));
    EXPECT_TRUE(UserTextureRoot(extra)->Archive);
    EXPECT_EQ(UserTextureRoot(data.Temp.Path)->Path, data.Temp.Folder());
    EXPECT_EQ(UserTextureRoot("")->Path, "");
}

TEST(TextureFinder, FindsEachRootsTexturesAndNothingOutside) {
    TDataFolder data;
    data.Temp.Write("data/meshes/town/beside.dds", Dds());
    data.Temp.Write("data/meshes/town/textures/town/wall.dds", Dds(10)); // wins over the data root
    TMpkWriter own;
    own.AddEntry("model.nif", "model");
    own.AddEntry("Textures\\Roof.DDS", Dds());
    data.Temp.Write("data/meshes/town/town.npk", own.Bytes());
    TMpkWriter second;
    second.AddEntry("grass.dds", Dds());
    second.AddEntry("roof.dds", Dds()); // the model's archive is asked first
    const std::string extra = data.Temp.Write("extra.npk", second.Bytes());

    const std::string model = data.Models + "town.npk";
    TTextureFinder finder(TextureRootsFor(model, model, {extra}));
    struct TCase {
        const char* Stored;
        const char* Root; // none: not found
        std::string Source;
    };
    const TCase cases[] = {
        {"BESIDE.TGA", "model folder", data.Models + "beside.dds"},
        {"textures\\town\\wall.tga", "model folder", data.Models + "textures/town/wall.dds"},
        {"textures\\roof.tga", "model archive", model + "/Textures\\Roof.DDS"},
        {"roof", "model archive", model + "/Textures\\Roof.DDS"},
        {"D:\\Game\\Data\\Textures\\Town\\WALL.bmp", "model folder",
         data.Models + "textures/town/wall.dds"},
        {"grass.tga", "texture root", extra + "/grass.dds"},
        // Names that leave their root: no root holds a secret.dds at its top, so nothing is found.
        {"..\\outside\\secret.tga", nullptr, ""},
        {"..\\..\\outside\\secret.tga", nullptr, ""},
        {"..\\..\\..\\outside\\secret.dds", nullptr, ""},
        // The model's folder holds textures/, so it is its own data root: no root holds
        // outside/.
        {"/outside/secret.dds", nullptr, ""},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> tried;
        const std::optional<TTextureHit> hit = finder.Find(c.Stored, &tried);
        if (c.Root == nullptr) {
            EXPECT_FALSE(hit) << c.Stored << " found " << hit->Source;
            EXPECT_FALSE(tried.empty());
            continue;
        }
        ASSERT_TRUE(hit) << c.Stored << ": tried " << Describe(tried);
        EXPECT_EQ(TextureRootKindName(finder.Roots()[hit->Root].Kind), std::string(c.Root))
            << c.Stored;
        EXPECT_EQ(hit->Source, c.Source) << c.Stored;
        TDDSImage dds;
        finder.Read(*hit, dds);
        EXPECT_EQ(dds.Width, 4u) << c.Stored;
    }
    // The data root is asked when the model's folder and archive lack the name.
    fs::remove_all(data.Models + "textures");
    TTextureFinder again(TextureRootsFor(model, model, {extra}));
    const std::optional<TTextureHit> wall = again.Find("textures\\town\\wall.tga");
    ASSERT_TRUE(wall);
    EXPECT_EQ(again.Roots()[wall->Root].Kind, TTextureRootKind::DataRoot);
    EXPECT_EQ(wall->Source, data.DataRoot + "Textures/Town/Wall.dds");
    // A leading separator is read inside each root, and data/ holds outside/.
    const std::optional<TTextureHit> inside = again.Find("/outside/secret.dds");
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->Source, data.DataRoot + "outside/secret.dds");
}

TEST(TextureReport, NamesTheRootAndWhatWasTriedForAMissingOne) {
    TDataFolder data;
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    w.Image({.FileName = "textures\\town\\wall.tga"});
    w.Image({.FileName = "..\\..\\outside\\secret.tga"});
    const std::string model = data.Temp.Write("data/meshes/town/m.nif", w.Bytes());
    TNIFFile nif;
    TFileStream stream(model);
    nif.LoadFromStream(stream);
    const std::vector<TTextureResult> results =
        ReportTextures(nif, TextureRootsFor(model, model, {}));
    ASSERT_EQ(results.size(), 2u);
    ASSERT_TRUE(results[0].Root);
    EXPECT_EQ(DescribeTextureRoot(*results[0].Root), "data root " + data.DataRoot);
    EXPECT_TRUE(results[0].Loaded);
    EXPECT_TRUE(results[0].Tried.empty());
    EXPECT_FALSE(results[1].Path);
    EXPECT_EQ(Describe(results[1].Tried),
              Describe({data.Models + "secret.tga", data.DataRoot + "secret.tga"}));
}

// The index of a folder is kept while no folder it listed changed: a name added deep down
// changes only its own folder's time, and is seen all the same.
TEST(FolderIndex, KeptUntilAListedFolderChanges) {
    TTempFolder temp("nifview-index");
    temp.Write("Textures/Town/wall.dds", Dds());
    const std::string root = temp.Folder();
    const std::shared_ptr<TFolderIndex> first = TFolderIndex::For(root);
    EXPECT_EQ(first->Find("textures/town/WALL.DDS"), "Textures/Town/wall.dds");
    EXPECT_EQ(first->Find("textures/town/roof.dds"), std::nullopt);
    EXPECT_EQ(TFolderIndex::For(root), first);

    const auto rootTime = fs::last_write_time(root);
    temp.Write("Textures/Town/roof.dds", Dds());
    ASSERT_EQ(fs::last_write_time(root), rootTime);
    const std::shared_ptr<TFolderIndex> second = TFolderIndex::For(root);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Find("textures/town/roof.dds"), "Textures/Town/roof.dds");
}

TEST(FolderIndex, ExactSpellingFirstElseFirstInByteOrder) {
    TTempFolder temp("nifview-index");
    temp.Write("a/B.dds", Dds());
    temp.Write("A/b.dds", Dds());
    temp.Write("A/c.dds", Dds());
    TFolderIndex index(temp.Folder());
    EXPECT_EQ(index.Find("a/B.dds"), "a/B.dds");
    EXPECT_EQ(index.Find("A/b.dds"), "A/b.dds");
    EXPECT_EQ(index.Find("a/b.dds"), "A/b.dds");
    EXPECT_EQ(index.Find("a/C.DDS"), "A/c.dds");
    EXPECT_EQ(index.Find("a"), std::nullopt); // folders are no files
}

// A link back above its own folder, or to a folder listed already, adds no folder to list: each
// folder on disk is listed once, however often a name goes round the loop, and a name through
// such a link is found under the folder's first name only.
TEST(FolderIndex, ALinkThatLoopsIsListedOnce) {
    TTempFolder temp("nifview-index");
    temp.Write("Textures/a.dds", Dds());
    temp.Write("Textures/Deep/b.dds", Dds());
    fs::create_symlink("..", temp.Path + "/Textures/up");
    fs::create_symlink("Deep", temp.Path + "/Textures/Same");
    std::vector<std::string> listed;
    FolderListingHook = [&](const std::string& folder) { listed.push_back(folder); };
    TFolderIndex index(temp.Folder());
    std::string round;
    for (int i = 0; i < 50; ++i)
        round += "textures/up/";
    EXPECT_EQ(index.Find(round + "textures/a.dds"), std::nullopt);
    EXPECT_EQ(index.Find("TEXTURES/DEEP/B.DDS"), "Textures/Deep/b.dds");
    EXPECT_EQ(index.Find("textures/same/b.dds"), std::nullopt);
    EXPECT_EQ(index.Find("Textures/up/Textures/a.dds"), std::nullopt);
    EXPECT_EQ(index.Find("textures/A.dds"), "Textures/a.dds");
    FolderListingHook = nullptr;
    std::sort(listed.begin(), listed.end());
    // Textures/up and Textures/Same are opened to learn that they were listed already.
    EXPECT_EQ(
        Describe(listed),
        Describe({temp.Folder(), temp.Folder() + "Textures/", temp.Folder() + "Textures/Deep/",
                  temp.Folder() + "Textures/Same/", temp.Folder() + "Textures/up/"}));
}

// A name of more parts than the cap is not looked up, in any root, and its report says why; one
// at the cap is looked up as any other.
TEST(TextureReport, ANameOfTooManyPartsIsNotLookedUp) {
    TTempFolder temp("nifview-roots");
    std::string atCap;
    for (size_t i = 1; i < MaxTextureNameParts; ++i)
        atCap += "d\\";
    temp.Write(std::regex_replace(atCap, std::regex("\\\\"), "/") + "t.dds", Dds());
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    w.Image({.FileName = atCap + "t.dds"});
    w.Image({.FileName = "d\\" + atCap + "t.dds"});
    const std::string model = temp.Write("m.nif", w.Bytes());
    TNIFFile nif;
    TFileStream stream(model);
    nif.LoadFromStream(stream);
    const std::vector<TTextureResult> results = ReportTextures(nif, temp.Folder());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Loaded);
    EXPECT_FALSE(results[1].Path);
    EXPECT_TRUE(results[1].Tried.empty());
    EXPECT_EQ(results[1].Problem, "not looked up: the name has more than 256 parts");
}

// Thousands of roots where a name is missing: the places tried are listed up to a bound, then
// counted.
TEST(TextureReport, TriedPlacesAreBounded) {
    TTempFolder temp("nifview-roots");
    std::vector<std::string> kept;
    for (int i = 0; i < 100; ++i)
        kept.push_back(temp.Path + "/k" + std::to_string(i) + "/");
    for (const std::string& folder : kept)
        fs::create_directories(folder);
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    w.Image({.FileName = "textures\\gone.dds"});
    const std::string model = temp.Write("m.nif", w.Bytes());
    TNIFFile nif;
    TFileStream stream(model);
    nif.LoadFromStream(stream);
    const std::vector<TTextureResult> results =
        ReportTextures(nif, TextureRootsFor(model, model, {}, kept));
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].Tried.size(), MaxTriedPlaces + 1);
    EXPECT_EQ(results[0].Tried.front(), temp.Folder() + "textures/gone.dds");
    // 101 roots (the model's folder first), two names each, the first 64 listed.
    EXPECT_EQ(results[0].Tried.back(), "and " + std::to_string(2 * 101 - MaxTriedPlaces) + " more");
}

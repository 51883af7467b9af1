/*
 * Checks how models are found and ordered for stepping. NaturalCompare orders names ignoring case
 * and compares digit runs by value, and IsModelFileName picks names by extension.
 * ListModelCollection turns one model path into the list of its folder, or of its archive's model
 * entries, with a Current index, and StepOrder gives the indices to try from Current in one
 * direction. Files are written into a temporary folder, and the listed paths are compared as
 * strings.
 */
#include "ModelFolder.h"

#include "MpkWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Only the sign of NaturalCompare's result is checked, so any negative or positive value maps to
// -1 or 1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

std::vector<std::string> PathsOf(const TModelCollection& collection) {
    std::vector<std::string> paths;
    for (const TModelPath& path : collection.Paths)
        paths.push_back(path.Path());
    return paths;
}

} // namespace

TEST(ModelFolder, NaturalCompare) {
    struct Case {
        const char* A;
        const char* B;
        int Expected;
    };
    // Traced: in "town1" against "town01" the runs are equal, so the bytes decide and '1' beats
    // '0', giving 1. In "A.nif" against "a.nif" the names tie without case, and 'A' sorts below
    // 'a' as a byte, giving -1.
    const Case cases[] = {
        {"town2.nif", "town10.nif", -1},                         // numbers by value
        {"town02.npk", "town10.nif", -1},                        // leading zeros do not count
        {"town9", "town10", -1},                                 //
        {"Town2.nif", "town10.NIF", -1},                         // letter case ignored
        {"HOUSE.nif", "garden.nif", 1},                          //
        {"town1", "town01", 1},                                  // equal values: the bytes decide
        {"A.nif", "a.nif", -1},                                  //
        {"a.nif", "a.nif", 0},                                   //
        {"town", "town1", -1},                                   // a prefix first
        {"a2b10", "a2b9", 1},                                    // every run counts
        {"x99999999999999999999", "x100000000000000000000", -1}, // beyond any integer type
        {"x0", "x00", -1},      // zero against zeros: the bytes decide
        {"1.nif", "a.nif", -1}, // digits before letters, as bytes
        {"b", "a10", 1},        //
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(NaturalCompare(c.A, c.B)), c.Expected) << c.A << " vs " << c.B;
        // Every case also runs reversed and must give the opposite sign.
        EXPECT_EQ(Sign(NaturalCompare(c.B, c.A)), -c.Expected) << c.B << " vs " << c.A;
    }
}

TEST(ModelFolder, SortsATownFolderAsPeopleCount) {
    std::vector<std::string> names = {"town10.nif", "Town3.nif", "town01.npk",
                                      "town2.nif",  "house.MPK", "town100.nif"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NaturalCompare(a, b) < 0; });
    // house.MPK comes first because h sorts before t whatever the case, and town01 comes before
    // town2 because 1 is less than 2.
    EXPECT_EQ(names, (std::vector<std::string>{"house.MPK", "town01.npk", "town2.nif", "Town3.nif",
                                               "town10.nif", "town100.nif"}));
}

TEST(ModelFolder, ModelFileNames) {
    // Only the last extension counts, in any case, among .nif, .npk and .mpk; a name that is
    // nothing but ".nif" still qualifies.
    const std::pair<const char*, bool> cases[] = {
        {"a.nif", true},  {"a.NIF", true},  {"a.Npk", true}, {"a.mpk", true},
        {".nif", true},   {"a.txt", false}, {"nif", false},  {"a.nif.bak", false},
        {"a.dds", false}, {"anif", false},  {"", false},     {"a.nifx", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(IsModelFileName(name), expected) << name;
}

TEST(ModelFolder, ListsTheModelsOfTheFolderInNaturalOrder) {
    TTempFolder folder;
    for (const char* name : {"town01.npk", "town2.nif", "town10.nif", "broken.nif", "notes.txt"})
        folder.Write(name, "x");
    // The trailing slash makes Write create a folder; it and notes.txt are left out, while
    // broken.nif and the one-byte town01.npk join by name, though none of them holds a real model.
    folder.Write("sub.nif/"); // a folder is not a model, whatever its name
    const TModelCollection collection =
        ListModelCollection(TModelPath::Named(folder.File("town01.npk")));
    EXPECT_EQ(PathsOf(collection),
              (std::vector<std::string>{folder.File("broken.nif"), folder.File("town01.npk"),
                                        folder.File("town2.nif"), folder.File("town10.nif")}));
    // Current 1 is the index of town01.npk, the path the listing started from, in the sorted list.
    EXPECT_EQ(collection.Current, 1u);
}

TEST(ModelFolder, TheCurrentModelIsAlwaysAMember) {
    TTempFolder folder;
    folder.Write("b.nif", "x");
    folder.Write("d.nif", "x");
    // An archive known only by its first bytes, and a model whose file has gone since.
    folder.Write("c.data", "MPAK");
    // c.data joins only through its MPAK start and a.nif only as the current path, so each run
    // lists b, d and the current one, three in all.
    for (const char* current : {"c.data", "a.nif"}) {
        const TModelCollection collection =
            ListModelCollection(TModelPath::Named(folder.File(current)));
        ASSERT_EQ(collection.Paths.size(), 3u) << current;
        EXPECT_EQ(collection.Paths[collection.Current].Path(), folder.File(current));
    }
    // A folder that cannot be listed.
    const TModelCollection alone =
        ListModelCollection(TModelPath::Named(folder.File("missing/x.nif")));
    EXPECT_EQ(PathsOf(alone), std::vector<std::string>{folder.File("missing/x.nif")});
    // When the folder cannot be listed, the collection holds only the given path, at index 0.
    EXPECT_EQ(alone.Current, 0u);
}

// An archive of several models is stepped through by its model entries, from whichever entry the
// path names; an archive of one model steps through its folder like any file.
TEST(ModelFolder, AnArchiveOfSeveralModelsListsItsModelEntries) {
    TTempFolder folder;
    TMpkWriter several;
    for (const char* name : {"scene.bin", "readme.txt", "Towns\\House.nif", "b.NIF"})
        several.AddEntry(name, "x");
    folder.Write("a.npk", several.Bytes());
    TMpkWriter one;
    one.AddEntry("only.nif", "x");
    folder.Write("one.npk", one.Bytes());
    folder.Write("z.nif", "x");
    // readme.txt is left out of the entries while scene.bin is kept; an entry's path is the
    // archive path, a slash and the entry name as stored.
    const std::vector<std::string> entries = {folder.File("a.npk/scene.bin"),
                                              folder.File("a.npk/Towns\\House.nif"),
                                              folder.File("a.npk/b.NIF")};
    const struct {
        std::string Path;
        size_t Current;
    } cases[] = {{folder.File("a.npk"), 0},
                 {folder.File("a.npk/towns/HOUSE.nif"), 1},
                 {folder.File("a.npk/#3"), 2}};
    for (const auto& c : cases) {
        const TModelCollection collection = ListModelCollection(TModelPath::Named(c.Path));
        EXPECT_EQ(PathsOf(collection), entries) << c.Path;
        EXPECT_EQ(collection.Current, c.Current) << c.Path;
    }
    // With a single model entry, the archive is listed as a file among its folder's models
    // instead.
    EXPECT_EQ(PathsOf(ListModelCollection(TModelPath::Named(folder.File("one.npk")))),
              (std::vector<std::string>{folder.File("a.npk"), folder.File("one.npk"),
                                        folder.File("z.nif")}));
}

TEST(ModelFolder, StepOrderWrapsAndVisitsEveryOtherMemberOnce) {
    struct Case {
        size_t Count, Current;
        int Direction;
        std::vector<size_t> Expected;
    };
    // From Current the indices run in Direction and wrap: count 4, current 1, direction -1 gives
    // 0, then 3, then 2. A collection of one or of none gives nothing to try.
    const Case cases[] = {
        {4, 1, +1, {2, 3, 0}}, {4, 1, -1, {0, 3, 2}}, {4, 3, +1, {0, 1, 2}}, {4, 0, -1, {3, 2, 1}},
        {1, 0, +1, {}},        {1, 0, -1, {}},        {0, 0, +1, {}},
    };
    for (const Case& c : cases) {
        TModelCollection collection;
        collection.Paths.resize(c.Count);
        collection.Current = c.Current;
        EXPECT_EQ(StepOrder(collection, c.Direction), c.Expected)
            << c.Count << " " << c.Current << " " << c.Direction;
    }
}

// nifdump on archives' entries run as a program: a path naming an entry, the plain archive path
// as before, a missing entry, --check over an archive's models, and --extract on hostile names.
#include "MpkWriter.h"
#include "NifDumpRun.h"
#include "NifWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A model whose root is named name, with a texture named beside it.
std::string Model(const std::string& name) {
    TNifWriter w(2);
    w.Node({.Name = name, .Children = {1}});
    w.TriShape({.Name = "mesh", .Properties = {3}, .Data = 2});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
    w.TexturingProperty({.Name = "tx", .Slots = {TNifTextureSlot{.ImageID = 4}}});
    w.Image({.FileName = "wall.tga"});
    w.EndOfFile();
    return w.Bytes();
}

// Entry 0 "town", then "house.nif" (entry 1) and "Sub\house.NIF" (entry 2).
std::string WriteTown(const TTempFolder& folder) {
    TMpkWriter writer;
    writer.AddEntry("town.nif", Model("town"));
    writer.AddEntry("house.nif", Model("house"));
    writer.AddEntry("Sub\\house.NIF", Model("sub house"));
    writer.AddEntry("notes.txt", "not a model");
    writer.AddEntry("broken.nif", "not a model either");
    return folder.Write("data/a.npk", writer.Bytes());
}

// Every path under root, relative and sorted.
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        paths.push_back(fs::relative(entry.path(), root).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

// The entry's output is the output of the same model as a plain file beside the archive: the
// textures are sought in the archive's folder. The archive alone still gives entry 0.
TEST(NifDumpEntries, EntryPathsDumpTheEntryNamed) {
    TTempFolder folder;
    const std::string archive = WriteTown(folder);
    struct TCase {
        std::string Path;
        std::string Model;
    };
    for (const TCase& c :
         {TCase{archive, "town"}, TCase{archive + "/house.nif", "house"},
          TCase{archive + "/HOUSE.nif", "house"}, TCase{archive + "/#2", "sub house"},
          TCase{archive + "/sub/house.nif", "sub house"}}) {
        SCOPED_TRACE(c.Path);
        const std::string plain = folder.Write("data/plain.nif", Model(c.Model));
        const TRun expected = RunNifDump(folder, {plain});
        for (const char* mode : {"", "--json"}) {
            std::vector<std::string> args = {c.Path};
            if (*mode)
                args.insert(args.begin(), mode);
            const TRun run = RunNifDump(folder, args);
            ASSERT_EQ(run.Status, 0) << run.Err;
            if (!*mode)
                EXPECT_EQ(run.Out, expected.Out);
            else
                EXPECT_NE(run.Out.find("\"textureFolder\":\"" + folder.File("data/") + "\""),
                          std::string::npos);
        }
    }
}

TEST(NifDumpEntries, MissingEntryFailsLikeAMissingFile) {
    TTempFolder folder;
    const std::string archive = WriteTown(folder);
    for (const std::string& path : {archive + "/gone.nif", archive + "/#5", archive + "/"}) {
        const TRun run = RunNifDump(folder, {path});
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "nifdump: Cannot open file " + path + "\n");
        EXPECT_EQ(run.Status, 1);
    }
}

TEST(NifDumpEntries, CheckCoversEveryModelEntry) {
    TTempFolder folder;
    const std::string archive = WriteTown(folder);
    const TRun run = RunNifDump(folder, {"--check", "-j", "2", folder.File("data")});
    EXPECT_EQ(run.Out, archive + "/town.nif: ok\n" + archive + "/house.nif: ok\n" + archive +
                           "/Sub\\house.NIF: ok\n" + archive +
                           "/broken.nif: failed: The model has no root object\n"
                           "4 models: 3 ok, 0 partial, 1 failed\n");
    EXPECT_EQ(run.Status, 1);
}

// Run in an empty tree: only the safe entry is written, inside DIR; the others are refused by
// name and nothing appears anywhere else in the tree.
TEST(NifDumpEntries, ExtractRefusesNamesThatLeaveTheFolder) {
    TTempFolder tree;
    TMpkWriter writer;
    for (const char* name : {"../x", "/abs", "C:\\y", "a\\..\\..\\z", "ok/inner.nif", "bad\x01"})
        writer.AddEntry(name, name);
    const std::string archive = tree.Write("in/hostile.npk", writer.Bytes());
    const std::string out = tree.File("a/b/out");
    const TTempFolder logs; // outside the tree
    const TRun run = RunNifDump(logs, {"--extract", out, archive});
    EXPECT_EQ(run.Out, "ok/inner.nif\n");
    EXPECT_EQ(run.Err, "nifdump: refused ../x: \"..\" segment\n"
                       "nifdump: refused /abs: absolute path\n"
                       "nifdump: refused C:\\y: drive letter\n"
                       "nifdump: refused a\\..\\..\\z: \"..\" segment\n"
                       "nifdump: refused bad\\x01: control byte in the name\n");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(Tree(tree.Path),
              (std::vector<std::string>{"a", "a/b", "a/b/out", "a/b/out/ok", "a/b/out/ok/inner.nif",
                                        "in", "in/hostile.npk"}));
    EXPECT_EQ(ReadFileBytes(out + "/ok/inner.nif"), "ok/inner.nif");
    EXPECT_FALSE(fs::exists("/abs"));
}

// Names, numbers and wildcards select; an existing file needs --force; a pattern that selects
// nothing is an error.
TEST(NifDumpEntries, ExtractSelectionAndForce) {
    TTempFolder folder;
    const std::string archive = WriteTown(folder);
    const std::string out = folder.File("out");
    TRun run = RunNifDump(folder, {"--extract", out, archive, "SUB/*", "#0"});
    EXPECT_EQ(run.Out, "town.nif\nSub/house.NIF\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(ReadFileBytes(out + "/Sub/house.NIF"), Model("sub house"));

    run = RunNifDump(folder, {"--extract", out, archive, "*.nif", "none?"});
    EXPECT_EQ(run.Out, "house.nif\nbroken.nif\n");
    EXPECT_EQ(run.Err, "nifdump: no entry matches none?\n"
                       "nifdump: refused town.nif: the file exists (--force replaces it)\n"
                       "nifdump: refused Sub\\house.NIF: the file exists (--force replaces it)\n");
    EXPECT_EQ(run.Status, 1);

    run = RunNifDump(folder, {"--force", "--extract", out, archive});
    EXPECT_EQ(run.Out, "town.nif\nhouse.nif\nSub/house.NIF\nnotes.txt\nbroken.nif\n");
    EXPECT_EQ(run.Status, 0) << run.Err;

    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--extract"},
                                                {"--extract", out},
                                                {"--extract", "-x", out, archive}}) {
        run = RunNifDump(folder, bad);
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find("nifdump --extract [--force] DIR ARCHIVE"), std::string::npos);
    }
}

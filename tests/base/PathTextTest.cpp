#include "PathText.h"

#include <gtest/gtest.h>

#include <string>

// Every part of each path, so that the helpers are seen to agree on where the name and its
// extension start.
TEST(PathText, PartsOfAPath) {
    struct Case {
        std::string Path, Folder, Name, Stem, Extension;
    };
    const Case cases[] = {
        {"town01.npk", "", "town01.npk", "town01", ".npk"},
        {"a/b/town01.NPK", "a/b/", "town01.NPK", "town01", ".NPK"},
        {"/abs/file.tar.gz", "/abs/", "file.tar.gz", "file.tar", ".gz"},
        {".npk", "", ".npk", "", ".npk"}, // a name that is all extension has one
        {"a/.npk", "a/", ".npk", "", ".npk"},
        {"name.", "", "name.", "name", "."},
        {"noext", "", "noext", "noext", ""},
        // A dot in a folder name is no extension of the file.
        {"dir.npk/model", "dir.npk/", "model", "model", ""},
        {"v1.2/tex", "v1.2/", "tex", "tex", ""},
        {"a/b/", "a/b/", "", "", ""},
        {"", "", "", "", ""},
        // A backslash is an ordinary character here, no separator.
        {"x\\y.z\\tex", "", "x\\y.z\\tex", "x\\y", ".z\\tex"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderPart(c.Path), c.Folder) << c.Path;
        EXPECT_EQ(FileNamePart(c.Path), c.Name) << c.Path;
        EXPECT_EQ(StemOf(c.Path), c.Stem) << c.Path;
        EXPECT_EQ(ExtensionOf(c.Path), c.Extension) << c.Path;
    }
}

TEST(PathText, ExtensionsReplacedAndCompared) {
    struct Case {
        std::string Path, WithDds;
        bool HasDds;
    };
    const Case cases[] = {
        {"tex.bmp", "tex.dds", false},
        {"tex", "tex.dds", false},
        {"tex.DDS", "tex.dds", true},
        {"tex.dDs", "tex.dds", true},
        {"a.b/tex", "a.b/tex.dds", false}, // the folder's dot is left alone
        {"a.dds/tex", "a.dds/tex.dds", false},
        {"tex.dds.bak", "tex.dds.dds", false},
        {"tex.ddsx", "tex.dds", false},
        {".dds", ".dds", true},
        {"", ".dds", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithExtension(c.Path, ".dds"), c.WithDds) << c.Path;
        EXPECT_EQ(HasExtension(c.Path, ".dds"), c.HasDds) << c.Path;
    }
    // Only ASCII letters have a case: a dotless I is no 'I'.
    EXPECT_FALSE(HasExtension("t.n\xC4\xB1\x66", ".NIF"));
    EXPECT_TRUE(HasExtension("t.nIf", ".NIF"));
}

TEST(PathText, ArchiveNames) {
    const struct {
        const char* Path;
        bool Archive;
    } cases[] = {
        {"town01.npk", true},     {"a/b.MPK", true},    {".npk", true},    {"a/.Mpk", true},
        {"m.nif", false},         {"m.npk.bak", false}, {"m.npkx", false}, {"modelnpk", false},
        {"dir.npk/model", false}, {"dir.npk/", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsArchiveName(c.Path), c.Archive) << c.Path;
}

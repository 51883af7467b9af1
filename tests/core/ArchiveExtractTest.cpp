// Extraction's name rule, its selection and what it writes and refuses on a real folder tree,
// links and existing files included.
#include "ArchiveExtract.h"

#include "Format.h"
#include "MPKFile.h"
#include "MpkWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes, so the tests compare the exact contents that were written.
std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every path under root, relative, sorted; a link is listed and not followed.
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> paths;
    // The link test comes before the folder test because is_directory follows links, so a link to
    // a folder would otherwise get '/'. The iterator does not descend into a linked folder, so
    // anything behind a link stays out of the list.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        paths.push_back(fs::relative(entry.path(), root).string() + (entry.is_symlink()     ? "@"
                                                                     : entry.is_directory() ? "/"
                                                                                            : ""));
    // The sort makes the expected lists independent of the order in which the file system hands
    // back entries.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Refused holds the count that ExtractEntries returns. The two lists hold what its callbacks
// reported, in the order they were called.
struct TRunResult {
    int Refused = 0;
    std::vector<std::string> Written;
    std::vector<std::string> RefusedNames;
};

// Runs selection and extraction together, as one command would. An empty pattern list selects
// every entry, and the unmatched patterns are dropped here. The callbacks capture result by
// reference, so they are used only inside this call.
TRunResult Extract(const std::string& archivePath, const std::string& folder,
                   std::vector<std::string> patterns = {}, bool force = false) {
    TMPKFile archive(archivePath);
    std::vector<std::string> unmatched;
    const std::vector<int32_t> entries = SelectEntries(archive, patterns, unmatched);
    TRunResult result;
    TExtractOptions options;
    options.Force = force;
    options.Written = [&](const std::string& path) { result.Written.push_back(path); };
    options.Refused = [&](const std::string& name, const std::string&) {
        result.RefusedNames.push_back(name);
    };
    result.Refused = ExtractEntries(archive, entries, folder, options);
    return result;
}

} // namespace

TEST(ArchiveExtract, NameRule) {
    // The NUL name is built with an explicit length of 3, since a plain literal would end at the
    // NUL. EscapeControlBytes keeps a failing name's control bytes readable in the message.
    for (const std::string& name : std::vector<std::string>{
             "", "../x", "..", "a/..", "a\\..\\..\\z", "/abs", "\\abs", "C:\\y", "c:y", "x:y",
             "a//b", "a/./b", "a/", ".", std::string("a\0b", 3), "a\nb", "tab\there", "del\x7f"}) {
        EXPECT_TRUE(UnsafeEntryName(name)) << EscapeControlBytes(name);
    }
    // Dots or a colon inside a part are accepted; only a part that is exactly "." or ".." counts
    // as unsafe.
    for (const std::string& name :
         std::vector<std::string>{"ok/inner.nif", "a\\b\\c.dds", "..x/y..", "1:2", "a/c:d",
                                  "caf\xC3\xA9.nif", "...", ".hidden"})
        EXPECT_FALSE(UnsafeEntryName(name)) << name;
    // Both separators become '/', so the same entry name gives the same file path either way.
    EXPECT_EQ(EntryFilePath("a\\b/c.nif"), "a/b/c.nif");
}

TEST(ArchiveExtract, WildcardsIgnoreCaseAndSeparator) {
    struct TCase {
        const char* Pattern;
        const char* Name;
        bool Matches;
    };
    // '?' takes exactly one byte. '/' and '\\' match each other, and letter case is folded for
    // ASCII only: the last case has two bytes that differ and do not match.
    const TCase cases[] = {
        {"*", "", true},
        {"*", "a/b.nif", true},
        {"*.NIF", "x/House.nif", true},
        {"*.nif", "x.nif.bak", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"meshes/*", "Meshes\\x", true},
        {"m*s*h", "mesh", true},
        {"*a*b*c", "xaxbxcx", false},
        {"**x", "x", true},
        {"a*", "b", false},
        {"", "", true},
        {"", "a", false},
        {"?", "\xC9", true},
        {"\xE9", "\xC9", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EntryNameMatches(c.Pattern, c.Name), c.Matches) << c.Pattern << " " << c.Name;
    // Many stars against a long name that fails at its end stays quick.
    EXPECT_FALSE(EntryNameMatches(std::string(100, '*') + "b", std::string(100000, 'a')));
}

// The entries are numbered 0 to 4 in the order they are added here.
TEST(ArchiveExtract, SelectsByNameNumberAndWildcard) {
    const TTempFolder folder("extract");
    TMpkWriter writer;
    for (const char* name : {"a.nif", "B.NIF", "c.dds", "sub\\d.nif", "e.txt"})
        writer.AddEntry(name, name);
    writer.SaveToFile(folder.File("x.npk"));
    TMPKFile archive(folder.File("x.npk"));
    struct TCase {
        std::vector<std::string> Patterns;
        std::vector<int32_t> Entries;
        std::vector<std::string> Unmatched;
    };
    const TCase cases[] = {
        {{}, {0, 1, 2, 3, 4}, {}},
        {{"*.nif"}, {0, 1, 3}, {}},
        {{"#4", "b.nif", "A.NIF"}, {0, 1, 4}, {}},
        {{"SUB/*", "sub/d.nif", "#9", "none*", "z.nif"}, {3}, {"#9", "none*", "z.nif"}},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> unmatched;
        EXPECT_EQ(SelectEntries(archive, c.Patterns, unmatched), c.Entries);
        EXPECT_EQ(unmatched, c.Unmatched);
    }
}

// Only the safe name is written, inside the folder; nothing lands anywhere else in the tree.
TEST(ArchiveExtract, HostileNamesWriteNothingOutside) {
    const TTempFolder tree("extract");
    TMpkWriter writer;
    for (const char* name : {"../x", "/abs", "C:\\y", "a\\..\\..\\z", "ok/inner.nif", "ok/../../w"})
        writer.AddEntry(name, std::string("bytes of ") + name);
    const std::string archive = tree.Write("in/hostile.npk", writer.Bytes());
    // The output folder and its parents do not exist yet; the expected tree shows that extraction
    // makes them.
    const std::string out = tree.File("a/b/out");
    const TRunResult result = Extract(archive, out);
    EXPECT_EQ(result.Refused, 5);
    EXPECT_EQ(result.Written, std::vector<std::string>{"ok/inner.nif"});
    EXPECT_EQ(result.RefusedNames,
              (std::vector<std::string>{"../x", "/abs", "C:\\y", "a\\..\\..\\z", "ok/../../w"}));
    // Only the archive and the single written file appear, so no refused name created anything,
    // even an empty folder.
    EXPECT_EQ(Tree(tree.Path),
              (std::vector<std::string>{"a/", "a/b/", "a/b/out/", "a/b/out/ok/",
                                        "a/b/out/ok/inner.nif", "in/", "in/hostile.npk"}));
    EXPECT_EQ(ReadText(out + "/ok/inner.nif"), "bytes of ok/inner.nif");
}

// A link in the folder's tree, to a folder or in a file's place, is never followed; an
// existing file stays unless forced (the second run forces); a second entry landing on the file the
// first one wrote is refused (on this file system, names alike but for letter case are two files
// and both written).
TEST(ArchiveExtract, LinksExistingFilesAndLookAlikes) {
    const TTempFolder tree("extract");
    TMpkWriter writer;
    writer.AddEntry("link/in.nif", "through the link");
    writer.AddEntry("file.nif", "over the link");
    writer.AddEntry("keep.nif", "new");
    writer.AddEntry("Case.nif", "upper");
    writer.AddEntry("case.nif", "lower");
    writer.AddEntry("dup/x.nif", "first");
    writer.AddEntry("dup\\x.nif", "second");
    const std::string archive = tree.Write("hostile.npk", writer.Bytes());
    tree.Write("outside/");
    tree.Write("outside/target.nif", "outside");
    tree.Write("out/keep.nif", "old");
    // One link stands where a folder entry would go, and another stands in place of a file entry.
    fs::create_directory_symlink(tree.File("outside"), tree.File("out/link"));
    fs::create_symlink(tree.File("outside/target.nif"), tree.File("out/file.nif"));

    // Both runs use the same folder, so the forced run finds every file that the first run wrote.
    // Forcing lets keep.nif be replaced. The second dup entry is still refused, because it maps to
    // dup/x.nif, which was written earlier in that same run.
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "--force" : "no --force");
        const TRunResult result = Extract(archive, tree.File("out"), {}, force);
        const std::vector<std::string> refused =
            force ? std::vector<std::string>{"link/in.nif", "file.nif", "dup\\x.nif"}
                  : std::vector<std::string>{"link/in.nif", "file.nif", "keep.nif", "dup\\x.nif"};
        EXPECT_EQ(result.RefusedNames, refused);
        // The outside folder still holds only its own file with its own bytes, so neither link was
        // written through.
        EXPECT_EQ(Tree(tree.File("outside")), std::vector<std::string>{"target.nif"});
        EXPECT_EQ(ReadText(tree.File("outside/target.nif")), "outside");
        EXPECT_EQ(ReadText(tree.File("out/keep.nif")), force ? "new" : "old");
        EXPECT_EQ(ReadText(tree.File("out/Case.nif")), "upper");
        EXPECT_EQ(ReadText(tree.File("out/case.nif")), "lower");
        EXPECT_EQ(ReadText(tree.File("out/dup/x.nif")), "first");
    }
}

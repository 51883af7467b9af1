/*
 * Tests how a texture's stored name is turned into a file to open, and the loader built on that
 * lookup. A parameterised table builds files and folders in a temporary folder and checks what
 * FindTextureFile returns. The cases cover letter case, backslashes in the stored name, the .dds
 * twin that is used only when the stored name itself is absent, and folders that are never taken
 * as textures. The LoadTextureImages tests use a Recorder to capture log lines and uploads in
 * order, then check which blocks are skipped, logged, uploaded or end the walk.
 */
#include "TextureLookup.h"

#include "DdsWriter.h"
#include "Exceptions.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Creates a file, or a folder when the name ends with '/', with any missing parent folders.
void Add(const TTempFolder& folder, const std::string& name,
         const std::vector<uint8_t>& bytes = {}) {
    // The bytes are handed to Write as a std::string byte for byte, so embedded zeros survive; the
    // default empty vector passes an empty string.
    folder.Write(name, std::string(bytes.begin(), bytes.end()));
}

// Builds a square, single-colour DDS. The upload tests expect 8 pixel bytes for the default DXT1
// 4x4, 32 for DXT1 8x8 (four 8-byte blocks) and 16 for DXT5 4x4.
std::vector<uint8_t> SmallDds(TDdsFormat format = TDdsFormat::DXT1, uint32_t size = 4) {
    TDdsDescription d;
    d.Format = format;
    d.Width = size;
    d.Height = size;
    return BuildSolidDds(d, {90, 60, 30, 255});
}

} // namespace

// One table row. Name also becomes the test's name through the generator at the end of the
// instantiation, so it must be unique and a valid identifier.
struct LookupCase {
    const char* Name;
    std::vector<const char*> Entries; // files, or folders when ending with '/'
    const char* Stored;
    const char* Expected; // relative to the folder; nullptr: nothing found
};

class TextureLookupTable : public testing::TestWithParam<LookupCase> {};

// Every entry gets three bytes, so files are not empty. The expected path is the folder string
// with the relative name appended, which is the form FindTextureFile returns.
TEST_P(TextureLookupTable, FindsTheFileToOpen) {
    const LookupCase& c = GetParam();
    TTempFolder folder;
    for (const char* entry : c.Entries)
        Add(folder, entry, {1, 2, 3});
    const std::optional<std::string> found = FindTextureFile(folder.Folder(), c.Stored);
    if (c.Expected) {
        ASSERT_TRUE(found.has_value()) << c.Stored;
        EXPECT_EQ(*found, folder.Folder() + c.Expected);
    } else {
        EXPECT_FALSE(found.has_value()) << *found;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextureLookupTable,
    testing::Values(
        LookupCase{"ExactDds", {"wood.dds"}, "wood.dds", "wood.dds"},
        LookupCase{"OtherExtensionFallsBackToDds", {"wood.dds"}, "wood.tga", "wood.dds"},
        // The file exists under its stored name: neither loaded nor replaced by its twin.
        LookupCase{"OtherExtensionPresentIsSkipped", {"wood.bmp", "wood.dds"}, "wood.bmp", nullptr},
        LookupCase{"UpperCaseStoredFindsLowerCaseFile", {"wood.dds"}, "WOOD.DDS", "wood.dds"},
        LookupCase{"UpperCaseExtensionOnDisk", {"wood.DDS"}, "wood.DDS", "wood.DDS"},
        LookupCase{"NoExtensionGetsDds", {"wood.dds"}, "wood", "wood.dds"},
        LookupCase{"NoExtensionFileItselfIsSkipped", {"wood", "wood.dds"}, "wood", nullptr},
        LookupCase{"FallbackIsCaseInsensitiveToo", {"WOOD.DDS"}, "wood.tga", "WOOD.DDS"},
        // The stored name's other extension is found first, ignoring case, and wins.
        LookupCase{
            "CaseVariantOfOtherExtensionIsSkipped", {"WOOD.TGA", "wood.dds"}, "wood.tga", nullptr},
        LookupCase{"OnlyTheLastDotIsReplaced", {"tex.v2.dds"}, "tex.v2.bmp", "tex.v2.dds"},
        LookupCase{"DotInFolderIsNoExtension", {"dir.d/wood.dds"}, "dir.d\\wood", "dir.d/wood.dds"},
        LookupCase{"Missing", {"other.dds"}, "wood.dds", nullptr},
        LookupCase{"EmptyName", {"wood.dds"}, "", nullptr},
        // A folder named like a texture is no texture, under either name.
        LookupCase{"FolderNamedLikeTexture", {"x.dds/"}, "x.dds", nullptr},
        LookupCase{"FolderNamedLikeFallback", {"x.dds/"}, "x.tga", nullptr},
        LookupCase{
            "FolderNamedLikeTextureBesideCaseVariant", {"x.dds/", "X.DDS"}, "x.dds", "X.DDS"},
        LookupCase{
            "BackslashIsAFolderSeparator", {"sub/Wood.DDS"}, "sub\\Wood.DDS", "sub/Wood.DDS"},
        LookupCase{"BackslashesAndCaseTogether",
                   {"Sub/deep/wood.dds"},
                   "SUB\\Deep\\WOOD.tga",
                   "Sub/deep/wood.dds"},
        LookupCase{"FileWhereAFolderIsNamed", {"sub"}, "sub\\wood.dds", nullptr},
        // Several case variants: the exact spelling first, else the first in byte order.
        LookupCase{
            "ExactSpellingWins", {"WOOD.DDS", "Wood.dds", "wood.dds"}, "wood.dds", "wood.dds"},
        LookupCase{"FirstVariantInByteOrder",
                   {"wood.dds", "WOOD.DDS", "Wood.dds"},
                   "wOOD.dds",
                   "WOOD.DDS"},
        LookupCase{"VariantOfTheRightKind", {"WOOD.DDS/", "wood.dds"}, "Wood.dds", "wood.dds"}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.Name; });

// The folder is typed "textures/" while the disk holds "Textures/", so the folder part is matched
// regardless of case as well. The result carries the disk's spelling.
TEST(TextureLookup, FolderIsLookedUpWithoutRegardToCaseToo) {
    TTempFolder folder;
    Add(folder, "Textures/wood.dds");
    const std::optional<std::string> found =
        FindTextureFile(folder.Folder() + "textures/", "WOOD.TGA");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, folder.Folder() + "Textures/wood.dds");
}

// The working folder is restored before the checks run. With an empty folder the result is the
// bare relative name, with no prefix.
TEST(TextureLookup, EmptyFolderIsTheWorkingFolder) {
    TTempFolder folder;
    Add(folder, "wood.dds");
    const fs::path previous = fs::current_path();
    fs::current_path(folder.Path);
    const std::optional<std::string> lower = FindTextureFile("", "wood.tga");
    const std::optional<std::string> upper = FindTextureFile("", "WOOD.TGA");
    fs::current_path(previous);
    EXPECT_EQ(lower, std::optional<std::string>("wood.dds"));
    EXPECT_EQ(upper, std::optional<std::string>("wood.dds"));
}

TEST(TextureLookup, BackslashInTheFolderIsPartOfItsName) {
    // Only the stored name comes with backslashes for separators; the folder's are its own.
    struct Case {
        const char* Stored;
        const char* Expected; // relative to the folder
    };
    const Case cases[] = {
        {"wind.dds", "wind.dds"},
        {"WIND.TGA", "wind.dds"},
        {"Sub\\Wind.dds", "sub/wind.dds"},
    };
    TTempFolder temp;
    // On this system a backslash is an ordinary name character, so "a\b" is a single folder. Only
    // the stored names' backslashes become separators: "Sub\Wind.dds" resolves to "sub/wind.dds".
    Add(temp, "a\\b/wind.dds");
    Add(temp, "a\\b/sub/wind.dds");
    const std::string folder = temp.Folder() + "a\\b/";
    for (const Case& c : cases) {
        const std::optional<std::string> found = FindTextureFile(folder, c.Stored);
        ASSERT_TRUE(found.has_value()) << c.Stored;
        EXPECT_EQ(*found, folder + c.Expected) << c.Stored;
    }
}

namespace {

// The image lives on the heap inside its unique_ptr. The returned reference therefore stays valid
// even if a later push_back reallocates model.Objects.
TNiImage& AddImage(TNIFFile& model, int32_t id, const std::string& fileName) {
    auto image = std::make_unique<TNiImage>();
    image->ID = id;
    image->FileName = fileName;
    TNiImage& result = *image;
    model.Objects.push_back(std::move(image));
    return result;
}

// What LoadTextureImages did, in order: "log: <line>" and "upload: <ID> <W>x<H> <format> <size>".
struct Recorder {
    std::vector<std::string> Events;
    // A copy of each upload's pixel bytes, kept so the test can compare them after
    // LoadTextureImages returns.
    std::vector<std::vector<uint8_t>> Pixels;

    // Both callbacks capture this, so the Recorder must outlive the LoadTextureImages call that
    // receives them.
    std::function<void(const std::string&)> Log() {
        return [this](const std::string& line) { Events.push_back("log: " + line); };
    }
    std::function<void(const TNiImage&, const TDDSImage&)> Upload() {
        return [this](const TNiImage& image, const TDDSImage& dds) {
            // InternalFormat is written in decimal, which is why the expectations build it with
            // std::to_string(0x83F1) and similar.
            Events.push_back("upload: " + std::to_string(image.ID) + " " +
                             std::to_string(dds.Width) + "x" + std::to_string(dds.Height) + " " +
                             std::to_string(dds.InternalFormat) + " " +
                             std::to_string(dds.PixelSize()));
            Pixels.emplace_back(dds.Pixels(), dds.Pixels() + dds.PixelSize());
        };
    }
};

} // namespace

// The node and AV object blocks carry no image and are passed over. Image 5 ("a.tga") falls back
// to a.dds, and image 9 ("SUB\B.DDS") finds sub/b.dds. Images 6 to 8 produce no log line at all,
// so uploads appear in block order as 5, then 9.
TEST(LoadTextureImages, LogsAndUploadsEachImageInBlockOrder) {
    TTempFolder folder;
    const std::vector<uint8_t> first = SmallDds(TDdsFormat::DXT1, 8);
    const std::vector<uint8_t> second = SmallDds(TDdsFormat::DXT5, 4);
    Add(folder, "a.dds", first);
    Add(folder, "sub/b.dds", second);
    Add(folder, "folder.dds/");
    Add(folder, "c.bmp", {1});
    Add(folder, "c.dds", SmallDds());

    TNIFFile model;
    model.Objects.push_back(std::make_unique<TNiNode>());
    AddImage(model, 5, "a.tga");
    AddImage(model, 6, "missing.dds"); // no file: skipped silently
    AddImage(model, 7, "folder.dds");  // a folder: skipped silently
    // c.bmp exists under its stored name, so the c.dds beside it is not used either.
    AddImage(model, 8, "c.bmp");       // other extension: skipped silently
    model.Objects.push_back(std::make_unique<TNiAVObject>());
    AddImage(model, 9, "SUB\\B.DDS");

    Recorder recorder;
    LoadTextureImages(model, folder.Folder(), recorder.Log(), recorder.Upload());
    const std::vector<std::string> expected = {
        "log: Loading texture " + folder.Folder() + "a.dds",
        "upload: 5 8x8 " + std::to_string(0x83F1) + " 32",
        "log: Loading texture " + folder.Folder() + "sub/b.dds",
        "upload: 9 4x4 " + std::to_string(0x83F3) + " 16",
    };
    EXPECT_EQ(recorder.Events, expected);
    ASSERT_EQ(recorder.Pixels.size(), 2u);
    // The first 128 bytes of each built file are the DDS header. Only the bytes after them reach
    // the upload callback.
    EXPECT_EQ(recorder.Pixels[0], std::vector<uint8_t>(first.begin() + 128, first.end()));
    EXPECT_EQ(recorder.Pixels[1], std::vector<uint8_t>(second.begin() + 128, second.end()));
}

// 100 zero bytes are logged as being loaded and then reported without pixels. No upload follows,
// and the walk goes on to good.dds.
TEST(LoadTextureImages, ShortFileLogsNoPixels) {
    TTempFolder folder;
    Add(folder, "short.dds", std::vector<uint8_t>(100, 0));
    Add(folder, "good.dds", SmallDds());
    TNIFFile model;
    AddImage(model, 1, "short.dds");
    AddImage(model, 2, "good.dds");

    Recorder recorder;
    LoadTextureImages(model, folder.Folder(), recorder.Log(), recorder.Upload());
    const std::vector<std::string> expected = {
        "log: Loading texture " + folder.Folder() + "short.dds",
        "log:   No pixels loaded!  Bad format?",
        "log: Loading texture " + folder.Folder() + "good.dds",
        "upload: 2 4x4 " + std::to_string(0x83F1) + " 8",
    };
    EXPECT_EQ(recorder.Events, expected);
}

// The bad header throws the Exception out of LoadTextureImages. Events recorded before the throw
// remain, and later.dds is never logged. FAIL() only runs if no exception reached the catch.
TEST(LoadTextureImages, DdsErrorEndsTheWalk) {
    TTempFolder folder;
    TDdsDescription bad;
    bad.Magic = "BAD!";
    Add(folder, "good.dds", SmallDds());
    Add(folder, "bad.dds", BuildSolidDds(bad, {}));
    Add(folder, "later.dds", SmallDds());
    TNIFFile model;
    AddImage(model, 1, "good.dds");
    AddImage(model, 2, "bad.dds");
    AddImage(model, 3, "later.dds");

    Recorder recorder;
    try {
        LoadTextureImages(model, folder.Folder(), recorder.Log(), recorder.Upload());
        FAIL() << "no error for a bad DDS header";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "DDS header magic not found");
    }
    const std::vector<std::string> expected = {
        "log: Loading texture " + folder.Folder() + "good.dds",
        "upload: 1 4x4 " + std::to_string(0x83F1) + " 8",
        "log: Loading texture " + folder.Folder() + "bad.dds",
    };
    EXPECT_EQ(recorder.Events, expected);
}

// A model with no image blocks produces neither log lines nor uploads, even though a matching file
// exists.
TEST(LoadTextureImages, ModelWithoutImagesDoesNothing) {
    TTempFolder folder;
    Add(folder, "wood.dds", SmallDds());
    TNIFFile model;
    model.Objects.push_back(std::make_unique<TNiNode>());
    Recorder recorder;
    LoadTextureImages(model, folder.Folder(), recorder.Log(), recorder.Upload());
    EXPECT_TRUE(recorder.Events.empty());
}

TEST(LoadTextureImages, NameWithAZeroByteIsSkippedLikeAMissingFile) {
    using namespace std::string_literals;
    TTempFolder folder;
    Add(folder, "wind.dds", SmallDds());
    Add(folder, "later.dds", SmallDds());
    // The system would see only "wind.dds", and the whole name ends in ".dds".
    const std::string stored = "wind.dds\0.dds"s;
    // The lookup finds nothing for this name, and the loader skips it like a missing file, with no
    // log line for block 1.
    EXPECT_EQ(FindTextureFile(folder.Folder(), stored), std::nullopt);

    TNIFFile model;
    AddImage(model, 1, stored);
    AddImage(model, 2, "later.dds");
    Recorder recorder;
    LoadTextureImages(model, folder.Folder(), recorder.Log(), recorder.Upload());
    const std::vector<std::string> expected = {
        "log: Loading texture " + folder.Folder() + "later.dds",
        "upload: 2 4x4 " + std::to_string(0x83F1) + " 8",
    };
    EXPECT_EQ(recorder.Events, expected);
}

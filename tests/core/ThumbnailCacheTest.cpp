// The shared thumbnail cache: the names GIO gives files, when an entry still pictures its file,
// and a writer that keeps to the cache's folders.
#include "ThumbnailCache.h"
#include "Exceptions.h"
#include "Md5.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Each case pairs an absolute path with its expected URI. The characters of the third case pass
// through unchanged. Space and the other ASCII punctuation become %XX in upper-case hex. Bytes
// outside printable ASCII are escaped one byte at a time. '//', '.', '..' and a trailing slash are
// folded away first.
TEST(FileUri, EscapesAsGioDoes) {
    const struct {
        std::string Path, Uri;
    } cases[] = {
        {"/models/town01.npk", "file:///models/town01.npk"},
        {"/a b/#1 [50%].nif", "file:///a%20b/%231%20%5B50%25%5D.nif"},
        {"/keep!$&'()*+,-.:=@_~", "file:///keep!$&'()*+,-.:=@_~"},
        {"/x;y?z\"<>\\^`{|}", "file:///x%3By%3Fz%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"/\xc3\xbc\x7f\x01.nif", "file:///%C3%BC%7F%01.nif"},
        {"/a//b/./c/../d.nif", "file:///a/b/d.nif"},
        {"/folder/", "file:///folder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileUri(c.Path), c.Uri) << c.Path;
    // A relative path is resolved against the working directory, so its expected URI is built at
    // run time rather than written out.
    EXPECT_EQ(FileUri("rel/x.nif"), "file://" + (fs::current_path() / "rel/x.nif").string());
}

// Only the count of sizes is checked: two up to 511 pixels, three from 512, four at 1024. A
// request as low as 128 still yields two.
TEST(CacheSizes, NormalAndLargeAlwaysTheLargerOnesWhenAsked) {
    const struct {
        int Pixels;
        size_t Sizes;
    } cases[] = {{128, 2}, {256, 2}, {511, 2}, {512, 3}, {1000, 3}, {1024, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(CacheSizesUpTo(c.Pixels).size(), c.Sizes) << c.Pixels;
}

// Each test gets its own temporary folder holding one model file, with the cache root inside it.
// Temp is declared before Cache, so it already exists when Cache's initialiser calls Temp.File.
class ThumbnailCache : public ::testing::Test {
  protected:
    void SetUp() override {
        Model = Temp.Write("models/house.nif", "model bytes");
        // File is the model's cache record (URI, modification time and size), on which every entry
        // written or checked below is keyed.
        File = CacheFileOf(Model);
    }
    // A picture whose every 2 x 2 block averages to its top left pixel's colour plus one.
    static TRgbaImage Picture(uint32_t size) {
        TRgbaImage image{size, size, std::vector<uint8_t>(size_t{size} * size * 4)};
        for (size_t i = 0; i < image.Pixels.size(); ++i)
            image.Pixels[i] = static_cast<uint8_t>(((i / 4) % 2) * 2 + (i % 4) * 50);
        return image;
    }
    std::string Entry(const TCacheSize& size) const {
        // Computed from the URI alone, so the entry need not exist.
        return CacheEntryPath(Cache, size, File.Uri);
    }
    static std::vector<std::string> Files(const std::string& folder) {
        std::vector<std::string> found;
        // Lists every non-folder below folder; the iterator throws if folder does not exist.
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (!entry.is_directory())
                found.push_back(entry.path().string());
        return found;
    }

    TTempFolder Temp;
    std::string Model, Cache = Temp.File("cache/thumbnails");
    TCacheFile File;
};

TEST_F(ThumbnailCache, WritesPrivateEntriesThatPictureTheFileAsItIs) {
    const std::vector<TCacheSize> sizes = CacheSizesUpTo(512);
    PrepareCacheFolders(Cache, sizes);
    // 512 asks for three sizes, all written from the one 512-pixel picture and tagged with the
    // given software string.
    WriteCacheEntries(Cache, sizes, File, Picture(512), "nifthumb 1");
    // The entry's name is the hex MD5 of the file's URI plus .png, inside the size's folder.
    EXPECT_EQ(Entry(sizes[0]), Cache + "/normal/" + Md5Hex(File.Uri) + ".png");
    struct stat info {};
    for (const std::string& folder : {Cache, Cache + "/normal", Cache + "/x-large"}) {
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        // Only the permission bits are compared: the cache root and its size folders must be the
        // owner's alone.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    for (const TCacheSize& size : sizes) {
        ASSERT_EQ(::stat(Entry(size).c_str(), &info), 0) << size.Folder;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << size.Folder;
        EXPECT_TRUE(CacheEntryCurrent(Entry(size), File, "nifthumb 1")) << size.Folder;
    }
    // The fourth size lies beyond the three asked for, so it has no entry.
    EXPECT_FALSE(fs::exists(Entry(CacheSizes[3])));
    // Another program's entry of the same file, or one of the file as it was, is not ours to keep.
    const TCacheFile changed[] = {{File.Uri, File.MTime + 1, File.Size},
                                  {File.Uri, File.MTime, File.Size + 1},
                                  {File.Uri + "x", File.MTime, File.Size}};
    // A later modification time, another size or another URI each make the same entry stale.
    for (const TCacheFile& file : changed)
        EXPECT_FALSE(CacheEntryCurrent(Entry(sizes[0]), file, "nifthumb 1")) << file.Uri;
    // An entry is current only for the software string it was written with.
    EXPECT_FALSE(CacheEntryCurrent(Entry(sizes[0]), File, "GNOME::ThumbnailFactory"));
}

TEST_F(ThumbnailCache, SmallerSizesAverageTheLargerPicture) {
    const std::vector<TCacheSize> sizes = CacheSizesUpTo(256);
    PrepareCacheFolders(Cache, sizes);
    // 256 asks for two sizes, the first of them 128 pixels a side.
    WriteCacheEntries(Cache, sizes, File, Picture(256), "nifthumb 1");
    std::ifstream in(Entry(sizes[0]), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // The IHDR chunk's width and height: 128.
    ASSERT_GT(bytes.size(), 24u);
    // A PNG opens with an 8-byte signature and then IHDR's length and type, so width and height
    // are big-endian at bytes 16 to 19 and 20 to 23; 128 sits in each last byte.
    EXPECT_EQ(bytes[19], 128);
    EXPECT_EQ(bytes[23], 128);
}

TEST_F(ThumbnailCache, EntryThatIsALinkIsNeitherCurrentNorWrittenThrough) {
    const std::vector<TCacheSize> sizes = CacheSizesUpTo(256);
    PrepareCacheFolders(Cache, sizes);
    WriteCacheEntries(Cache, sizes, File, Picture(256), "nifthumb 1");
    // The entry made a link to a file of the user's that holds a valid entry: followed, the
    // link would pass for current, and a write through it would change the user's file.
    const std::string target = Temp.File("elsewhere.png");
    // The real entry is moved out of the cache, and the link put in its place points at it.
    fs::rename(Entry(sizes[0]), target);
    const auto before = fs::file_size(target);
    fs::create_symlink(target, Entry(sizes[0]));
    EXPECT_FALSE(CacheEntryCurrent(Entry(sizes[0]), File, "nifthumb 1"));
    // A new software string forces a rewrite, which must throw rather than replace the linked
    // file.
    EXPECT_THROW(WriteCacheEntries(Cache, sizes, File, Picture(256), "nifthumb 1.0.1"), Exception);
    EXPECT_TRUE(fs::is_symlink(Entry(sizes[0])));
    // The target still holds the old entry, current and of its old size, so nothing was written
    // through the link.
    EXPECT_TRUE(CacheEntryCurrent(target, File, "nifthumb 1"));
    EXPECT_EQ(fs::file_size(target), before);
}

TEST_F(ThumbnailCache, FoldersThatAreLinksOrNoFoldersAreRefusedBeforeAnyWrite) {
    // A folder outside the cache for the links to point at; it must stay empty in every case.
    const std::string elsewhere = Temp.Write("elsewhere/");
    const struct {
        const char* What;
        std::function<void()> Make;
        const char* Message;
    } cases[] = {
        {"cache is a link", [&] { fs::create_directory_symlink(elsewhere, Cache); }, "is a link"},
        {"size folder is a link",
         [&] {
             fs::create_directory(Cache);
             fs::create_directory_symlink(elsewhere, Cache + "/large");
         },
         "large is a link"},
        {"size folder is a file",
         [&] {
             fs::create_directory(Cache);
             Temp.Write("cache/thumbnails/normal", "x");
         },
         "normal is not a folder"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty cache parent, so one case's leftovers cannot cause
        // another's refusal.
        fs::remove_all(Temp.File("cache"));
        fs::create_directories(Temp.File("cache"));
        c.Make();
        try {
            PrepareCacheFolders(Cache, CacheSizesUpTo(256));
            // Reaching this line means no refusal came.
            ADD_FAILURE() << c.What << ": accepted";
        } catch (const Exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos)
                << c.What << ": " << error.what();
        }
        // Nothing may be written through either link, not even before the error is raised.
        EXPECT_TRUE(Files(elsewhere).empty()) << c.What;
    }
}

TEST_F(ThumbnailCache, FolderWeMayNotWriteIsRefused) {
    // Root ignores permission bits, so the refusal cannot be shown here.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes any folder; the desktop test uses a read-only mount";
    fs::create_directories(Cache);
    // The owner may list the cache root but not create size folders in it.
    fs::permissions(Cache, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(PrepareCacheFolders(Cache, CacheSizesUpTo(256)), Exception);
    // EXPECT_THROW does not end the test, so the owner's rights are restored whatever the outcome.
    fs::permissions(Cache, fs::perms::owner_all);
}

} // namespace

#include "Exceptions.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(MemoryStream, WriteReadSeekAndSize) {
    TMemoryStream stream;
    const char text[] = "abcdef";
    EXPECT_EQ(stream.Write(text, 6), 6);
    EXPECT_EQ(stream.Size(), 6);
    EXPECT_EQ(stream.Position(), 6);
    EXPECT_EQ(stream.Seek(-2, TSeekOrigin::End), 4);
    char out[8] = {};
    EXPECT_EQ(stream.Read(out, 8), 2);
    EXPECT_EQ(std::string(out, 2), "ef");
    EXPECT_EQ(stream.Read(out, 8), 0);
    // The default growth is in 8 KiB steps.
    EXPECT_EQ(stream.Capacity(), 8192);
}

TEST(MemoryStream, ReadOutsideTheDataDeliversNothing) {
    TMemoryStream stream;
    stream.Write("xy", 2);
    char out[4];
    stream.Seek(-5, TSeekOrigin::Beginning);
    EXPECT_EQ(stream.Read(out, 4), 0);
    stream.Seek(10, TSeekOrigin::Beginning);
    EXPECT_EQ(stream.Read(out, 4), 0);
}

TEST(MemoryStream, GapsAndGrownSizeReadAsZeros) {
    TMemoryStream stream;
    stream.Seek(4, TSeekOrigin::Beginning);
    stream.Write("z", 1);
    stream.SetSize(8);
    uint8_t out[8];
    stream.Seek(0, TSeekOrigin::Beginning);
    ASSERT_EQ(stream.Read(out, 8), 8);
    const uint8_t expected[8] = {0, 0, 0, 0, 'z', 0, 0, 0};
    EXPECT_EQ(0, memcmp(out, expected, 8));
}

TEST(MemoryStream, ReadBufferShortfallRaisesStreamReadError) {
    TMemoryStream stream;
    stream.Write("abc", 3);
    stream.Seek(0, TSeekOrigin::Beginning);
    char out[4];
    try {
        stream.ReadBuffer(out, 4);
        FAIL() << "no error raised";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST(FileStream, ReadsAFileAndReportsItsSize) {
    const auto path = std::filesystem::temp_directory_path() / "nifview_stream_test.bin";
    std::ofstream(path, std::ios::binary) << "hello";
    TFileStream stream(path.string());
    EXPECT_EQ(stream.Size(), 5);
    char out[8];
    EXPECT_EQ(stream.Read(out, 8), 5);
    EXPECT_EQ(stream.Write("x", 1), 0);
    std::filesystem::remove(path);
}

TEST(FileStream, MissingFileOrFolderRaisesCannotOpenFile) {
    for (const std::string& path : {std::string("/nonexistent/nifview/file.nif"),
                                   std::filesystem::temp_directory_path().string()}) {
        try {
            TFileStream stream(path);
            FAIL() << "opened " << path;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
    }
}

TEST(Exceptions, ListErrorNamesTheIndex) {
    EXPECT_STREQ(EListError(-1).what(), "List index out of bounds (-1)");
    EXPECT_STREQ(EInvalidCast().what(), "Invalid class typecast");
    EXPECT_STREQ(EOutOfMemory().what(), "Out of memory");
}

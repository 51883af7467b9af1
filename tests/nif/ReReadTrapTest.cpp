// A damaged block may read a long array before a later count fails; the scan then resumes behind
// its type string, inside the bytes just read. A file built so that every such resume meets
// another block of the same kind made each block read the rest of the file: the work grew with
// the square of the size. The load must read each byte a few times at most, whatever the file.
#include "BenchmarkModels.h"
#include "NifTestUtil.h"

namespace {

// A memory stream that counts the bytes its reads deliver; it lends nothing, so every read of
// the loader comes through Read.
class TCountingStream : public TMemoryStream {
  public:
    explicit TCountingStream(const std::string& bytes) {
        SetLending(false);
        WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        SetPosition(0);
    }
    int64_t Read(void* buffer, int64_t count) override {
        const int64_t delivered = TMemoryStream::Read(buffer, count);
        Delivered += delivered;
        return delivered;
    }
    int64_t Delivered = 0;
};

} // namespace

class ReReadTrap : public testing::TestWithParam<int> {};

TEST_P(ReReadTrap, BytesReadStayWithinAFewTimesTheSize) {
    const int period = GetParam();
    for (const int64_t scale : {1, 4, 16}) {
        const TBenchmarkModel model = ReReadTrapModel(scale * 16 * 1024, period);
        const auto size = static_cast<int64_t>(model.Bytes.size());
        TCountingStream stream(model.Bytes);
        TLoadResult loaded = LoadStreamAllowingError(stream);
        EXPECT_FALSE(loaded.Error) << loaded.ErrorMessage;
        // The root is read; the trap blocks are damaged, none of them becomes an object.
        EXPECT_EQ(loaded.File->Count(), 1) << scale;
        EXPECT_GT(loaded.File->DamagedBlocks, 0) << scale;
        EXPECT_LE(stream.Delivered, 4 * size)
            << "period " << period << ", " << size << " bytes: read " << stream.Delivered;
    }
}

INSTANTIATE_TEST_SUITE_P(Periods, ReReadTrap, testing::Values(24, 48, 100));

// The trap's blocks are what the pattern needs: the first one's vertex count fits the file and
// its body reads past the blocks behind it before a count fails.
TEST(ReReadTrapModel, FirstBlockReadsFarBeforeItFails) {
    const TBenchmarkModel model = ReReadTrapModel(64 * 1024, 48);
    TLoadResult loaded = Load(model.Bytes);
    ASSERT_GE(loaded.File->Blocks.size(), 2u);
    const TBlockRecord& first = loaded.File->Blocks[1];
    EXPECT_EQ(first.TypeName, "NiTriShapeData");
    EXPECT_EQ(first.State, TBlockState::Damaged);
    const auto at = static_cast<size_t>(first.Offset) + 4 + 14;
    const int vertices =
        static_cast<uint8_t>(model.Bytes[at]) | static_cast<uint8_t>(model.Bytes[at + 1]) << 8;
    EXPECT_GT(int64_t{12} * vertices, static_cast<int64_t>(model.Bytes.size()) / 2);
}

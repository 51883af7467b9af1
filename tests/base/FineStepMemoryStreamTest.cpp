/*
 * Pins the capacity rule of TVCLMemoryStream: each parameter case runs writes, seeks or size
 * changes on a fresh stream, then compares the capacity, the size and whether Memory is null with
 * the expected numbers. Those numbers show the capacity as the size rounded up to a multiple of
 * 1024, and zero with no block once the size is zero. A second test checks that bytes survive
 * growth and a shrink.
 */
#include "FineStepMemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

struct CapacityCase {
    const char* Name;
    std::function<void(TVCLMemoryStream&)> Steps;
    int64_t Capacity;
    int64_t Size;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const CapacityCase& c, std::ostream* os) {
    *os << c.Name;
}

class VCLCapacity : public testing::TestWithParam<CapacityCase> {};

TEST_P(VCLCapacity, GrowsInKibiSteps) {
    TVCLMemoryStream stream;
    GetParam().Steps(stream);
    EXPECT_EQ(stream.Capacity(), GetParam().Capacity);
    EXPECT_EQ(stream.Size(), GetParam().Size);
    // Memory is null exactly when the expected capacity is zero, so a stream freed by SetSize(0)
    // or Clear holds no block.
    EXPECT_EQ(stream.Memory() == nullptr, GetParam().Capacity == 0);
}

namespace {
const std::string Kib = std::string(1024, 'k');

// Every offset distinguishable within 64 KiB, so a lost or moved byte shows.
std::string PatternBytes(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(
    Policy, VCLCapacity,
    testing::Values(
        CapacityCase{"Empty", [](TVCLMemoryStream&) {}, 0, 0},
        CapacityCase{"FirstByte", [](TVCLMemoryStream& s) { s.Write("x", 1); }, 1024, 1},
        CapacityCase{"ExactlyOneKib", [](TVCLMemoryStream& s) { s.Write(Kib.data(), 1024); }, 1024,
                     1024},
        CapacityCase{"To1025",
                     [](TVCLMemoryStream& s) {
                         s.Write(Kib.data(), 1024);
                         s.Write("x", 1);
                     },
                     2048, 1025},
        CapacityCase{"SetSize3000", [](TVCLMemoryStream& s) { s.SetSize(3000); }, 3072, 3000},
        CapacityCase{"ShrinkTo1500",
                     [](TVCLMemoryStream& s) {
                         s.SetSize(3000);
                         s.SetSize(1500);
                     },
                     2048, 1500},
        CapacityCase{"SetSizeZeroFrees",
                     [](TVCLMemoryStream& s) {
                         s.SetSize(3000);
                         s.SetSize(0);
                     },
                     0, 0},
        CapacityCase{"ClearFrees",
                     [](TVCLMemoryStream& s) {
                         s.Write("abc", 3);
                         s.Clear();
                     },
                     0, 0},
        CapacityCase{"WriteAfterSeekPastEnd",
                     [](TVCLMemoryStream& s) {
                         // The write at offset 5000 makes the size 5001, and 5001 rounded up to a
                         // kibibyte is 5120.
                         s.Seek(5000, TSeekOrigin::Beginning);
                         s.Write("x", 1);
                     },
                     5120, 5001}),
    [](const testing::TestParamInfo<CapacityCase>& info) { return info.param.Name; });

TEST(VCLMemoryStream, KeepsItsContentsAcrossEveryStep) {
    const std::string data = PatternBytes(10000);
    TVCLMemoryStream stream;
    // 30 steps of 333 bytes and a last one of 10 give 10000 bytes, which rounds up to a capacity
    // of 10240.
    for (size_t at = 0; at < data.size(); at += 333)
        stream.WriteBuffer(data.data() + at, int64_t(std::min<size_t>(333, data.size() - at)));
    EXPECT_EQ(stream.Capacity(), 10240);
    stream.SetSize(4000); // shrinking keeps the prefix
    EXPECT_EQ(stream.Capacity(), 4096);
    ASSERT_EQ(stream.Size(), 4000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 4000),
              data.substr(0, 4000));
}

#include "HugePageHeap.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The VmFlags line of the mapping that holds address, from the process's own map listing.
std::string FlagsOfMappingAt(const void* address) {
    const auto where = reinterpret_cast<uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > 8)
            inside = start <= where && where < end;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return "";
}

bool HasFlag(const std::string& flags, const std::string& flag) {
    std::istringstream words(flags);
    for (std::string word; words >> word;)
        if (word == flag)
            return true;
    return false;
}

} // namespace

TEST(HugePageHeap, LargeBlocksComeFromAdvisedHeapAndStayUsable) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not grow the heap by brk";
#else
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    ASSERT_TRUE(PreferHugePagesForHeap());
    // Past the allocator's usual limit for heap blocks (128 KiB), so without the advice it would
    // be a mapping of its own with ordinary pages.
    constexpr size_t size = size_t(16) << 20;
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    ASSERT_NE(block, nullptr);
    const std::string flags = FlagsOfMappingAt(block + size / 2);
    EXPECT_TRUE(HasFlag(flags, "hg")) << flags;
    for (size_t i = 0; i < size; i += 4096)
        block[i] = static_cast<unsigned char>(i >> 12);
    bool intact = true;
    for (size_t i = 0; i < size; i += 4096)
        intact = intact && block[i] == static_cast<unsigned char>(i >> 12);
    EXPECT_TRUE(intact);
    std::free(block);
#endif
}

TEST(HugePageHeap, TightMemoryLimitLeavesTheHeapAlone) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not grow the heap by brk";
#else
    // Every later growth would ask for the reserve on top, and fail under the limit. Each case
    // runs in a fresh process, whose heap no other test has touched.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int Resource;
        rlim_t Limit;
        bool Advised;
    };
    const Case cases[] = {
        {RLIMIT_DATA, rlim_t(1) << 30, false},
        {RLIMIT_AS, rlim_t(2) << 30, false},
        {RLIMIT_DATA, rlim_t(64) << 30, true},
    };
    for (const Case& c : cases) {
        const auto limitThenAdvise = [&c] {
            const rlimit limit{c.Limit, c.Limit};
            if (setrlimit(c.Resource, &limit) != 0)
                std::_Exit(2);
            std::_Exit(PreferHugePagesForHeap() ? 1 : 0);
        };
        EXPECT_EXIT(limitThenAdvise(), testing::ExitedWithCode(c.Advised ? 1 : 0), "")
            << "resource " << c.Resource << ", limit " << c.Limit;
    }
#endif
}

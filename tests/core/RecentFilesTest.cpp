/*
 * Tests TRecentFiles by feeding paths through Add or Assign and comparing Paths with the expected
 * list. The cases show that the list keeps the newest path first and holds each path once, with
 * letter case counting. Empty paths are ignored, and at most ten paths are kept.
 */
#include "RecentFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RecentFiles, MostRecentFirstOnceEachAtMostTen) {
    struct Case {
        const char* Name;
        std::vector<std::string> Added;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {"order", {"a", "b", "c"}, {"c", "b", "a"}},
        {"again moves to the front", {"a", "b", "c", "a"}, {"a", "c", "b"}},
        {"same twice", {"a", "a"}, {"a"}},
        {"empty ignored", {"a", ""}, {"a"}},
        {"letter case counts", {"a", "A"}, {"A", "a"}},
        {"eleven",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
         {"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}},
        {"the tenth comes back",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "1"},
         {"1", "10", "9", "8", "7", "6", "5", "4", "3", "2"}},
    };
    for (const Case& c : cases) {
        TRecentFiles recent;
        for (const std::string& path : c.Added)
            recent.Add(path);
        EXPECT_EQ(recent.Paths(), c.Expected) << c.Name;
    }
}

TEST(RecentFiles, AssignedListDropsEmptiesRepeatsAndTheSurplus) {
    TRecentFiles recent;
    recent.Add("old");
    // Assign replaces "old" entirely; of the thirteen given, the empty string and the second "a"
    // drop, leaving eleven, and "k", past the tenth, is cut.
    recent.Assign({"a", "", "b", "a", "c", "d", "e", "f", "g", "h", "i", "j", "k"});
    EXPECT_EQ(recent.Paths(),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
}

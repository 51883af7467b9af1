// The path box's list: the paths loaded successfully, most recent first. Plain C++: the tests
// drive it without a window.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TRecentFiles {
  public:
    static constexpr size_t MaxCount = 10;

    // The path moves to the front (it appears once); the oldest beyond MaxCount goes.
    void Add(const std::string& path);
    // As read from the settings: empty texts and repeats are dropped, at most MaxCount kept.
    void Assign(const std::vector<std::string>& paths);
    const std::vector<std::string>& Paths() const { return FPaths; }

  private:
    std::vector<std::string> FPaths;
};

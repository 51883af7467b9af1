/*
 * Keeps recent paths newest first, each non-empty path once, with at most MaxCount of them.
 */
#include "RecentFiles.h"

#include <algorithm>

void TRecentFiles::Add(const std::string& path) {
    if (path.empty())
        return;
    std::erase(FPaths, path);
    FPaths.insert(FPaths.begin(), path);
    if (FPaths.size() > MaxCount)
        FPaths.resize(MaxCount);
}

void TRecentFiles::Assign(const std::vector<std::string>& paths) {
    FPaths.clear();
    for (const std::string& path : paths) {
        if (FPaths.size() == MaxCount)
            break;
        if (!path.empty() && std::find(FPaths.begin(), FPaths.end(), path) == FPaths.end())
            FPaths.push_back(path);
    }
}

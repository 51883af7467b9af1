/*
 * Locates the bundled data folder from the executable's folder, and the sample template beneath
 * it.
 */
#include "DataFolder.h"

#include <QCoreApplication>

#include <filesystem>
#include <system_error>

std::string DataFolderFor(const std::string& executableDir) {
    namespace fs = std::filesystem;
    const fs::path dir(executableDir);
    // With the error_code form an unreadable folder counts as absent, not thrown.
    std::error_code error;
    if (fs::is_directory(dir / "data", error))
        return (dir / "data").lexically_normal().string();
    return (dir / ".." / "share" / "nifview").lexically_normal().string();
}

std::string BuiltInTemplate() {
    return DataFolderFor(QCoreApplication::applicationDirPath().toStdString()) +
           "/samples/town%d.npk";
}

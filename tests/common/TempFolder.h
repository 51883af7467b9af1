// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

class TTempFolder {
  public:
    explicit TTempFolder(const std::string& prefix = "nifview-test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed for " + pattern);
        Path = pattern;
    }
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder with a trailing '/', as a prefix for names.
    std::string Folder() const { return Path + "/"; }
    std::string File(const std::string& name) const { return Path + "/" + name; }
    // Writes the bytes to name (a folder when name ends with '/'), making missing parent
    // folders; returns the path.
    std::string Write(const std::string& name, const std::string& bytes = {}) const {
        const std::filesystem::path path = File(name);
        if (!name.empty() && name.back() == '/') {
            std::filesystem::create_directories(path);
            return path.string();
        }
        std::filesystem::create_directories(path.parent_path());
        std::ofstream file(path, std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file)
            throw std::runtime_error("cannot write " + path.string());
        return path.string();
    }

    std::string Path;
};

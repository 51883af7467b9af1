// A whole file read into one block with one fread: the floor the timed tools measure against.
#pragma once

#include <cstdio>
#include <cstdlib>

struct TFileBlock {
    unsigned char* Bytes = nullptr;
    size_t Got = 0;
    long Size = -1;

    TFileBlock() = default;
    TFileBlock(const TFileBlock&) = delete;
    TFileBlock& operator=(const TFileBlock&) = delete;
    ~TFileBlock() { std::free(Bytes); }
    bool Complete() const { return Size >= 0 && Got == static_cast<size_t>(Size); }
};

// False, with "Cannot open file <path>" on standard error, when the file cannot be opened.
inline bool ReadFileBlock(const char* path, TFileBlock& block) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "Cannot open file %s\n", path);
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    block.Size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    block.Bytes = static_cast<unsigned char*>(
        std::malloc(block.Size > 0 ? static_cast<size_t>(block.Size) : 1));
    block.Got = block.Bytes ? std::fread(block.Bytes, 1, static_cast<size_t>(block.Size), file) : 0;
    std::fclose(file);
    return true;
}

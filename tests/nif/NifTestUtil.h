// Small helpers of the NIF tests: load bytes into a TNIFFile and capture what it logs.
// NifTestUtilTest.cpp checks them.
#pragma once

#include "Exceptions.h"
#include "FailingStream.h"
#include "NIFFile.h"
#include "NifWriter.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

// A memory stream holding the bytes, positioned at 0.
inline std::unique_ptr<TMemoryStream> NifMemoryStream(const std::string& bytes) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream->SetPosition(0);
    return stream;
}

// Bytes from hex pairs separated by blanks: Hex("01 00 4e") is "\x01\x00N".
inline std::string Hex(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

struct TLoadResult {
    std::unique_ptr<TNIFFile> File = std::make_unique<TNIFFile>();
    std::vector<std::string> Log;
    int64_t EndPosition = 0;
    std::exception_ptr Error; // what LoadFromStream raised, if anything
    std::string ErrorMessage;
};

// Loads the stream from its position. Keeps the error LoadFromStream raised, if any (the file
// then holds what was read before it).
inline TLoadResult LoadStreamAllowingError(TStream& stream) {
    TLoadResult result;
    const TLogHandler log = [&result](const std::string& line) { result.Log.push_back(line); };
    try {
        result.File->LoadFromStream(stream, log);
    } catch (const std::exception& error) {
        result.Error = std::current_exception();
        result.ErrorMessage = error.what();
    }
    result.EndPosition = stream.Position();
    return result;
}

// Loads the bytes from position 0 of a memory stream, keeping the error as above.
inline TLoadResult LoadAllowingError(const std::string& bytes) {
    auto stream = NifMemoryStream(bytes);
    return LoadStreamAllowingError(*stream);
}

// Loads the bytes; an error fails the calling test.
inline TLoadResult Load(const std::string& bytes) {
    TLoadResult result = LoadAllowingError(bytes);
    EXPECT_FALSE(result.Error) << "LoadFromStream raised: " << result.ErrorMessage;
    return result;
}

// Whether the stored error is of class E.
template <typename E> bool ErrorIs(const TLoadResult& result) {
    if (!result.Error)
        return false;
    try {
        std::rethrow_exception(result.Error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Item i as class T (nullptr when it is of another class); fails the test when i is invalid.
template <typename T> T* ItemAs(const TLoadResult& loaded, int32_t i) {
    if (i < 0 || i >= loaded.File->Count()) {
        ADD_FAILURE() << "no item " << i << " (count " << loaded.File->Count() << ")";
        return nullptr;
    }
    return dynamic_cast<T*>(loaded.File->Items(i));
}

// The message of what f raises, or "" when it raises nothing.
template <typename F> std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Loads a file of the layout whose first block is written by block, followed by a sentinel node
// named "after": a sentinel read with its name proves the block consumed exactly its bytes.
template <typename F> TLoadResult LoadWithSentinel(int layout, F&& block) {
    TNifWriter w(layout);
    block(w);
    const int32_t sentinel = w.Node({.ID = 1000, .Name = "after"});
    TLoadResult loaded = Load(w.Bytes());
    EXPECT_EQ(loaded.File->Count(), sentinel + 1);
    if (loaded.File->Count() == sentinel + 1) {
        auto* after = ItemAs<TNiNode>(loaded, sentinel);
        EXPECT_TRUE(after != nullptr && after->Name == "after")
            << "the block was not consumed exactly";
    }
    return loaded;
}

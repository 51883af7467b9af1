// Reading exported glTF assets back in tests: tinygltf's loader (which also decodes the PNG
// images), accessor values, nodes by name, and the Khronos validator run through
// scripts/gltf-validate.js.
#pragma once

#include "RunProgram.h"

#include <tiny_gltf.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

inline tinygltf::Model LoadGltf(const std::string& path) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error, warning;
    const bool binary = path.size() > 4 && path.substr(path.size() - 4) == ".glb";
    const bool loaded = binary ? loader.LoadBinaryFromFile(&model, &error, &warning, path)
                               : loader.LoadASCIIFromFile(&model, &error, &warning, path);
    if (!loaded)
        throw std::runtime_error("cannot load " + path + ": " + error);
    return model;
}

// The accessor's elements as T (a struct of its components), read through its buffer view.
template <class T> std::vector<T> AccessorValues(const tinygltf::Model& model, int index) {
    const tinygltf::Accessor& accessor = model.accessors.at(static_cast<size_t>(index));
    const tinygltf::BufferView& view =
        model.bufferViews.at(static_cast<size_t>(accessor.bufferView));
    const tinygltf::Buffer& buffer = model.buffers.at(static_cast<size_t>(view.buffer));
    const size_t stride = view.byteStride != 0 ? view.byteStride : sizeof(T);
    std::vector<T> values(accessor.count);
    for (size_t i = 0; i < accessor.count; ++i) {
        const size_t at = view.byteOffset + accessor.byteOffset + i * stride;
        if (at + sizeof(T) > buffer.data.size())
            throw std::runtime_error("accessor past its buffer");
        std::memcpy(&values[i], buffer.data.data() + at, sizeof(T));
    }
    return values;
}

// The nodes with that name, in node order.
inline std::vector<int> NodesNamed(const tinygltf::Model& model, const std::string& name) {
    std::vector<int> found;
    for (size_t i = 0; i < model.nodes.size(); ++i)
        if (model.nodes[i].name == name)
            found.push_back(static_cast<int>(i));
    return found;
}

struct TValidation {
    int Errors = -1;
    std::string Report; // the runner's output: a summary line, then the first errors
};

// Runs the validator on the file; nothing when node or the validator is not installed.
inline std::optional<TValidation> Validate(const std::string& path) {
    const TProgramRun run = RunProgram({"node", GLTF_VALIDATE_SCRIPT, path});
    TValidation result;
    // The summary line comes first on standard output; the validator's own faults follow.
    result.Report = run.Out + run.Err;
    const int code = run.Status;
    if (code == 127 || result.Report.find("the validator is missing") != std::string::npos)
        return std::nullopt;
    if (code == 0 || code == 1)
        result.Errors = std::stoi(result.Report);
    return result;
}

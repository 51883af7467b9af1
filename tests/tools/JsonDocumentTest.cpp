// The JSON document's edges that nifdump's own tests do not reach: links that were never resolved,
// singles that are no JSON numbers, an empty model, and byte sequences cut short.
#include "JsonDocument.h"

#include "Exceptions.h"
#include "FailingStream.h"
#include "NifWriter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

using TJson = nlohmann::json;

TJson Document(const TNIFFile& model, const TLoadResult& load = {}) {
    std::string text;
    WriteJsonDocument(model, load, {}, [&](const std::string& piece) { text += piece; });
    for (const char c : text)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    return TJson::parse(text);
}

} // namespace

TEST(JsonDocument, LinksOfALoadThatFailedFindNothing) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Properties = {0}, .Children = {0, 1}});
    const int64_t failAt = static_cast<int64_t>(w.Size());
    w.Node({.Name = "never"});
    TFailingStream stream(w.Bytes(), failAt, [] { throw EReadError(); });
    TNIFFile model;
    EXPECT_THROW(model.LoadFromStream(stream), EReadError);
    const TJson fields = Document(model)["blocks"][0]["fields"];
    EXPECT_EQ(fields["ChildIDs"], (TJson{0, 1}));
    EXPECT_EQ(fields["Children"], (TJson{nullptr, nullptr}));
    EXPECT_EQ(fields["PropertyIDs"], TJson{0});
    EXPECT_EQ(fields["Properties"], TJson{nullptr});
}

TEST(JsonDocument, SinglesThatAreNoNumbersAreWrittenAsStrings) {
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Translation = {Infinity, -Infinity, 1.5f}, .Scale = std::nanf("")});
    w.TriShapeData({.Vertices = {{NAN, 1, 2}, {3, NAN, -1}}});
    TMemoryStream stream;
    stream.WriteBuffer(w.Bytes().data(), static_cast<int64_t>(w.Size()));
    stream.SetPosition(0);
    TNIFFile model;
    model.LoadFromStream(stream);
    const TJson document = Document(model);
    const TJson& node = document["blocks"][0]["fields"];
    EXPECT_EQ(node["Translation"], (TJson{"inf", "-inf", 1.5}));
    EXPECT_EQ(node["Scale"], "nan");
    // Bounds pass over NaN coordinates.
    const TJson& bounds = document["blocks"][1]["fields"]["VertexBounds"];
    EXPECT_EQ(bounds["Min"], (TJson{3.0, 1.0, -1.0}));
    EXPECT_EQ(bounds["Max"], (TJson{3.0, 1.0, 2.0}));
}

TEST(JsonDocument, EmptyModel) {
    TNIFFile model;
    TLoadResult load;
    load.Path = "a\xffz.nif";
    const TJson document = Document(model, load);
    EXPECT_EQ(document["path"], "a\xc3\xbfz.nif");
    EXPECT_EQ(document["version"], 0);
    EXPECT_EQ(document["objectCount"], 0);
    EXPECT_EQ(document["blocks"], TJson::array());
    EXPECT_EQ(document["tree"]["items"], TJson::array());
    EXPECT_EQ(document["tree"]["preselected"], nullptr);
    EXPECT_EQ(document["textures"], TJson::array());
}

// Names are read sequence by sequence, as the window and the glTF export read them: the valid
// "\u00e9" before a Latin-1 0xE9 stays one character.
TEST(JsonDocument, NamesMixingUtf8AndLatin1KeepEachSequence) {
    TNifWriter w(2);
    w.Node({.Name = "\xC3\xA9\xE9"});
    w.EndOfFile();
    TMemoryStream stream;
    stream.WriteBuffer(w.Bytes().data(), static_cast<int64_t>(w.Size()));
    stream.SetPosition(0);
    TNIFFile model;
    model.LoadFromStream(stream);
    EXPECT_EQ(Document(model)["blocks"][0]["fields"]["Name"], "\xC3\xA9\xC3\xA9");
}

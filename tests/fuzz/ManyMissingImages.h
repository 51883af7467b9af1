// A model naming 30000 images that do not exist, beside 5000 other files, and last an image found
// only by its case variant ("WOOD" for wood.dds): a texture walk that lists the folder once per
// name compares 300 million names on it.
#pragma once

#include "DdsWriter.h"
#include "NIFFile.h"
#include "NifWriter.h"
#include "Stream.h"
#include "TempFolder.h"
#include "TextureLookup.h"

#include <memory>
#include <string>

struct TManyMissingImages {
    // extension: of every stored name, ".dds" or another one the lookup replaces.
    explicit TManyMissingImages(const std::string& extension) {
        for (int i = 0; i < 5000; ++i)
            Folder.Write("other" + std::to_string(i) + ".dds");
        WriteBytesToFile(Folder.File("wood.dds"), BuildSolidDds({}, TDdsColor{}));
        TNifWriter w(2);
        for (int i = 0; i < 30000; ++i)
            w.Image({.FileName = "missing" + std::to_string(i) + extension});
        std::string wood = "WOOD" + extension;
        for (char& c : wood)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        w.Image({.FileName = wood});
        TMemoryStream stream;
        stream.WriteBuffer(w.Bytes().data(), static_cast<int64_t>(w.Size()));
        stream.SetPosition(0);
        Model.LoadFromStream(stream);
    }

    TTempFolder Folder{"nifview-many-images"};
    TNIFFile Model;
};

// Counts the folder listings of the texture lookup and report while it lives.
struct TListingCounter {
    TListingCounter() {
        FolderListingHook = [this](const std::string&) { ++Listings; };
    }
    ~TListingCounter() { FolderListingHook = nullptr; }
    TListingCounter(const TListingCounter&) = delete;
    TListingCounter& operator=(const TListingCounter&) = delete;
    int Listings = 0;
};

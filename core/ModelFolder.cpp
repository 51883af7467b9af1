/*
 * Lists the models a user steps through from the current one. If the model's file is an archive
 * named as one that holds two or more models, those are the list. Otherwise the list is the model
 * files directly in its folder, in a case-blind natural order with a byte tie-break. The current
 * model is located in the list, and StepOrder turns its position into the order in which the
 * others are tried.
 */
#include "ModelFolder.h"

#include "ArchivePath.h"
#include "AsciiText.h"
#include "Exceptions.h"
#include "ModelList.h"
#include "MPKFile.h"
#include "PathText.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The run of digits at position i, without its leading zeros; i moves past the run.
std::string_view DigitRun(std::string_view text, size_t& i) {
    // Leading zeros are skipped but the last digit is always kept, so "007" gives "7" and "000"
    // gives "0".
    while (i < text.size() && text[i] == '0' && i + 1 < text.size() && IsDigit(text[i + 1]))
        ++i;
    const size_t begin = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return text.substr(begin, i - begin);
}

// Runs compare by length and then as text, so runs of any length work without conversion to an
// integer; "12" against "9" is longer and gives 1.
int CompareNumbers(std::string_view a, std::string_view b) {
    // Without leading zeros, a longer run is a bigger number; equal lengths compare as text.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// "town2" against "town10" is equal up to the digits, then runs "2" and "10" compare by length,
// giving -1. "town1" and "town01" come out equal here and are left to the byte tie-break.
int NaturalOrder(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const int numbers = CompareNumbers(DigitRun(a, i), DigitRun(b, j));
            if (numbers != 0)
                return numbers;
            // Both indices have already moved past their runs.
            continue;
        }
        const auto x = static_cast<unsigned char>(AsciiLower(a[i++]));
        const auto y = static_cast<unsigned char>(AsciiLower(b[j++]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one name runs out first it is a prefix of the other and sorts first.
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

// Only the top level is listed, and names are file names without the folder. An empty folder text
// means the current directory. A listing error keeps the names found so far.
std::vector<std::string> ModelFileNames(const std::string& folderText) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folderText.empty() ? "." : folderText, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string name = entries->path().filename().string();
        std::error_code typeError;
        if (IsModelFileName(name) && entries->is_regular_file(typeError))
            names.push_back(std::move(name));
    }
    return names;
}

// The entry an archive's model path stands for: the one it names, else entry 0.
int32_t CurrentEntry(const TModelPath& model) {
    if (!model.InArchive())
        return 0;
    try {
        TMPKFile archive(model.File());
        return FindArchiveEntry(archive, model.Entry());
    } catch (const Exception&) {
        // -1 matches no listed entry, so the collection's Current stays at 0.
        return -1;
    }
}

// An archive of several models is stepped through entry by entry, as the check lists them.
std::optional<TModelCollection> ArchiveCollection(const TModelPath& model) {
    // Only an archive recognised by its name is stepped entry by entry; other files go through the
    // folder listing.
    if (!IsArchiveName(model.File()))
        return std::nullopt;
    std::vector<TModelPath> models = ArchiveModels(model.File());
    // An archive with fewer than two models falls back on the folder listing.
    if (models.size() < 2)
        return std::nullopt;
    const int32_t current = CurrentEntry(model);
    TModelCollection collection;
    for (size_t i = 0; i < models.size(); ++i)
        if (models[i].EntryIndex() == current)
            collection.Current = i;
    collection.Paths = std::move(models);
    return collection;
}

} // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
    const int natural = NaturalOrder(a, b);
    // Names that tie naturally fall back on their bytes, so "town01" sorts before "town1" because
    // '0' is below '1'.
    if (natural != 0)
        return natural;
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : (bytes == 0 ? 0 : 1);
}

bool IsModelFileName(std::string_view name) {
    return HasExtension(name, ".nif") || IsArchiveName(name);
}

TModelCollection ListModelCollection(const TModelPath& model) {
    if (std::optional<TModelCollection> entries = ArchiveCollection(model))
        return std::move(*entries);
    // The current file's name is the file text after its folder part.
    const std::string folder = FolderPart(model.File());
    const std::string current = model.File().substr(folder.size());
    std::vector<std::string> names = ModelFileNames(folder);
    // The current name is added when the listing lacks it (an unlisted extension, an unreadable
    // folder), so Current always finds it after sorting.
    if (std::find(names.begin(), names.end(), current) == names.end())
        names.push_back(current);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NaturalCompare(a, b) < 0; });
    TModelCollection collection;
    collection.Current = size_t(std::find(names.begin(), names.end(), current) - names.begin());
    collection.Paths.reserve(names.size());
    // The current model keeps its own path value, with its typed text and template, rather than
    // being rebuilt from the folder.
    for (const std::string& name : names)
        collection.Paths.push_back(name == current ? model : TModelPath::InFolder(folder, name));
    return collection;
}

// With 4 members, Current 1 and direction -1, the step is 3 and the order is 0, 3, 2. A single
// member gives an empty order.
std::vector<size_t> StepOrder(const TModelCollection& collection, int direction) {
    const size_t count = collection.Paths.size();
    std::vector<size_t> order;
    if (count == 0)
        return order;
    order.reserve(count - 1);
    // Going back by one is going forwards by count - 1.
    const size_t step = direction >= 0 ? 1 : count - 1;
    // The modulo keeps a Current beyond the list inside it.
    size_t index = collection.Current % count;
    for (size_t k = 1; k < count; ++k) {
        index = (index + step) % count;
        order.push_back(index);
    }
    return order;
}

/*
 * Keeps the viewer's settings as one JSON object tagged with a format name. Read goes through a
 * fixed order of checks: the file exists, stays under the size limit, parses as an object, carries
 * the tag, and then every field has the right type. Any failure along the way becomes a single log
 * line and the default settings. Write always emits every field, makes the folder and replaces the
 * file atomically. Paths survive the round trip as UTF-8 text or as base64 byte objects.
 */
#include "Settings.h"

#include "AtomicFile.h"
#include "Exceptions.h"
#include "Utf8Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr const char* FormatKey = "format";
// Read rejects a file whose "format" differs in any way, so a later layout can use a new name and
// older files are ignored whole.
constexpr const char* FormatName = "nifview settings 1";
// A settings file is a few kilobytes; anything far bigger is not one.
constexpr std::uintmax_t MaxFileSize = 1 << 20;

QString Text(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Inverse of Text, but exact only for bytes that are valid UTF-8, which is why PathValue checks
// IsUtf8 before choosing text.
std::string Bytes(const QString& text) {
    return text.toUtf8().toStdString();
}

// A path is text when its bytes are UTF-8; other bytes (names from older systems) are kept as
// {"bytes": BASE64}, so that they come back as they were.
QJsonValue PathValue(const std::string& path) {
    if (IsUtf8(path))
        return Text(path);
    // Base64 is plain ASCII, so fromLatin1 stores it unchanged; PathOf undoes this with toLatin1
    // and fromBase64.
    return QJsonObject{{"bytes", QString::fromLatin1(QByteArray::fromStdString(path).toBase64())}};
}

// Throws Exception naming key when the value is neither form.
std::string PathOf(const QJsonValue& value, const std::string& key) {
    if (value.isString())
        return Bytes(value.toString());
    // A non-object gives an empty object here, so bytes is undefined; a value of 5 under
    // "lastFolder" therefore throws "\"lastFolder\" holds something other than a path".
    const QJsonValue bytes = value.toObject().value("bytes");
    if (!value.isObject() || !bytes.isString())
        throw Exception("\"" + key + "\" holds something other than a path");
    return QByteArray::fromBase64(bytes.toString().toLatin1()).toStdString();
}

// A list of paths, when the key is there; throws Exception when it is not a list of text.
void ReadPaths(const QJsonObject& root, const char* key, std::vector<std::string>& paths) {
    const QJsonValue value = root.value(key);
    // A missing key leaves the list untouched; an entry that is neither form throws, and the whole
    // file is ignored.
    if (value.isUndefined())
        return;
    if (!value.isArray())
        throw Exception("\"" + std::string(key) + "\" is not a list");
    for (const QJsonValue& path : value.toArray())
        paths.push_back(PathOf(path, key));
}

QJsonArray PathList(const std::vector<std::string>& paths) {
    QJsonArray list;
    for (const std::string& path : paths)
        list.append(PathValue(path));
    return list;
}

// fallback is the field's current value, so a key absent from an older file keeps the struct's
// default.
bool ReadFlag(const QJsonObject& aids, const char* key, bool fallback) {
    const QJsonValue value = aids.value(key);
    if (value.isUndefined())
        return fallback;
    if (!value.isBool())
        throw Exception("\"viewAids\" holds a \"" + std::string(key) +
                        "\" that is not true or false");
    return value.toBool();
}

std::string ReadWord(const QJsonObject& aids, const char* key, const std::string& fallback) {
    const QJsonValue value = aids.value(key);
    if (value.isUndefined())
        return fallback;
    if (!value.isString())
        throw Exception("\"viewAids\" holds a \"" + std::string(key) + "\" that is not text");
    return Bytes(value.toString());
}

void ReadViewAids(const QJsonObject& root, TViewAidSettings& aids) {
    const QJsonValue value = root.value("viewAids");
    if (value.isUndefined())
        return;
    if (!value.isObject())
        throw Exception("\"viewAids\" is not an object");
    const QJsonObject object = value.toObject();
    aids.Orthographic = ReadFlag(object, "orthographic", aids.Orthographic);
    aids.ShadedWireframe = ReadFlag(object, "shadedWireframe", aids.ShadedWireframe);
    aids.SelectionBox = ReadFlag(object, "selectionBox", aids.SelectionBox);
    // Only the type is checked here; the text passes through as stored.
    aids.Background = ReadWord(object, "background", aids.Background);
    aids.LevelsOfDetail = ReadWord(object, "levelsOfDetail", aids.LevelsOfDetail);
}

QJsonObject ViewAidsObject(const TViewAidSettings& aids) {
    QJsonObject object;
    object.insert("orthographic", aids.Orthographic);
    object.insert("shadedWireframe", aids.ShadedWireframe);
    object.insert("selectionBox", aids.SelectionBox);
    object.insert("background", Text(aids.Background));
    object.insert("levelsOfDetail", Text(aids.LevelsOfDetail));
    return object;
}

// Fills settings from the document; throws Exception naming the first field that is nonsense.
void ReadFields(const QJsonObject& root, TSettings& settings) {
    // A missing or non-text "format" reads as empty text and fails this test.
    if (root.value(FormatKey).toString() != FormatName)
        throw Exception("not a settings file of this program");
    const QJsonValue geometry = root.value("geometry");
    if (!geometry.isUndefined()) {
        if (!geometry.isString())
            throw Exception("\"geometry\" is not text");
        settings.Geometry = QByteArray::fromBase64(geometry.toString().toLatin1());
    }
    ReadPaths(root, "recentFiles", settings.RecentFiles);
    ReadPaths(root, "textureRoots", settings.TextureRoots);
    const QJsonValue cache = root.value("thumbnailCache");
    if (!cache.isUndefined()) {
        if (!cache.isBool())
            throw Exception("\"thumbnailCache\" is neither true nor false");
        settings.CacheThumbnails = cache.toBool();
    }
    ReadViewAids(root, settings.ViewAids);
    const QJsonValue folder = root.value("lastFolder");
    if (!folder.isUndefined())
        settings.LastFolder = PathOf(folder, "lastFolder");
}

std::string ReadSmallFile(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        throw Exception(error.message());
    // MaxFileSize is 1 << 20, about one megabyte; a 2 MB file is logged as "Settings file …
    // ignored (it is too big to be one)".
    if (size > MaxFileSize)
        throw Exception("it is too big to be one");
    std::ifstream file(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A stream that could not be opened is failed without eof, so it throws; reaching the end of
    // the file does not.
    if (!file && !file.eof())
        throw Exception("it cannot be read");
    return bytes;
}

} // namespace

// The default path is the generic config folder followed by "/nifview/nifview.json".
TSettingsFile::TSettingsFile()
    : FPath(Bytes(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
            "/nifview/nifview.json") {}

TSettingsFile::TSettingsFile(std::string path) : FPath(std::move(path)) {}

TSettings TSettingsFile::Read(const std::function<void(const std::string& line)>& log) const {
    std::error_code error;
    // Only a file known to be absent returns defaults silently; when exists itself fails, the read
    // below runs and its error reaches the log.
    if (!std::filesystem::exists(FPath, error) && !error)
        return {};
    try {
        const std::string bytes = ReadSmallFile(FPath);
        QJsonParseError parse;
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &parse);
        // Valid JSON that is an array or a scalar is refused with the same words as broken syntax.
        if (parse.error != QJsonParseError::NoError || !document.isObject())
            throw Exception("not a settings file of this program");
        TSettings settings;
        ReadFields(document.object(), settings);
        return settings;
    } catch (const std::exception& failure) {
        if (log)
            log("Settings file " + FPath + " ignored (" + failure.what() +
                "); it is written anew on exit");
        // Defaults, not a partial result: a bad field late in the file drops the fields read
        // before it.
        return {};
    }
}

void TSettingsFile::Write(const TSettings& settings) const {
    QJsonObject root;
    root.insert(FormatKey, FormatName);
    // Every field is written, even an empty list or path, so the next Read finds each key.
    root.insert("geometry", QString::fromLatin1(settings.Geometry.toBase64()));
    root.insert("recentFiles", PathList(settings.RecentFiles));
    root.insert("lastFolder", PathValue(settings.LastFolder));
    root.insert("textureRoots", PathList(settings.TextureRoots));
    root.insert("thumbnailCache", settings.CacheThumbnails);
    root.insert("viewAids", ViewAidsObject(settings.ViewAids));
    const std::filesystem::path folder = std::filesystem::path(FPath).parent_path();
    std::error_code error;
    // Makes the nifview folder on first write; a path without a folder part skips this step.
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    WriteFileAtomically(FPath, QJsonDocument(root).toJson().toStdString());
}

bool SettingsDisabled(bool option) {
    const char* variable = std::getenv("NIFVIEW_NO_SETTINGS");
    // Only the exact text "1" counts; "true" or "0" leave settings on.
    return option || (variable != nullptr && std::string(variable) == "1");
}

TQtSettingsFolder::TQtSettingsFolder() {
    // Both formats are redirected, so whichever one Qt's widgets use lands in the temporary
    // folder.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, FFolder.path());
}

/*
 * Turns the viewer's arguments into a TCommandLine by running Qt's QCommandLineParser over them,
 * with each byte carried through Latin-1 so that paths in any encoding come back unchanged.
 * TViewerParser holds the options and parses once, when it is constructed. EarlyRequest reads only
 * the help and version flags from it. ParseCommandLine raises an Exception on the first fault,
 * then checks the number, the positional path, and that --frame comes with --screenshot. UsageText
 * and VersionText give the fixed texts for --help and --version.
 */
#include "CommandLine.h"

#include "Exceptions.h"
#include "Format.h"
#include "ModelPath.h"
#include "Version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

namespace {

// Arguments go through Latin-1 both ways, byte for byte: a path's bytes come back unchanged,
// whatever the locale thinks of them.
QString ToQt(const std::string& bytes) {
    // Each byte 0..255 becomes the character of the same value, so toLatin1 in FromQt gives the
    // byte back exactly: a byte 0xE9 stays 0xE9 instead of being read as part of a UTF-8 sequence.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string FromQt(const QString& text) {
    return text.toLatin1().toStdString();
}

// The viewer's options on a parser; "-name" counts as "--name", so a mistyped long option is
// named as typed rather than as a row of single letters.
struct TViewerParser {
    QCommandLineParser Parser;
    QCommandLineOption Help{QStringList{"h", "help"}};
    QCommandLineOption Version{"version"};
    QCommandLineOption Number{"number", QString(), "N"};
    QCommandLineOption Screenshot{"screenshot", QString(), "FILE"};
    QCommandLineOption Frame{"frame"};
    QCommandLineOption NoSettings{"no-settings"};
    QCommandLineOption Textures{"textures", QString(), "ROOT"};

    explicit TViewerParser(const std::vector<std::string>& arguments) {
        Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        Parser.addOptions({Help, Version, Number, Screenshot, Frame, NoSettings, Textures});
        // parse takes the list's first entry as the program name, and the arguments arrive without
        // one, so a name is put in front of them.
        QStringList all{"nifview"};
        for (const std::string& argument : arguments)
            all << ToQt(argument);
        Parsed = Parser.parse(all);
    }

    // The first fault, naming the option; empty when the parse went well.
    std::string Fault() const {
        if (Parsed)
            return {};
        const QStringList unknown = Parser.unknownOptionNames();
        // An unknown single letter is named with one dash, any other name with two: "-frme" is
        // read as the long option "frme" and reported as "unknown option --frme", while "-x" is
        // reported as "-x".
        if (!unknown.isEmpty())
            return "unknown option " + std::string(unknown.front().size() == 1 ? "-" : "--") +
                   FromQt(unknown.front());
        return FromQt(Parser.errorText());
    }

    // Set by the constructor's parse; false when some argument could not be read.
    bool Parsed = false;
};

int ParseNumber(const std::string& text) {
    // ParseModelNumber decides what counts and the range. The message fills in the two limits and
    // quotes the text as typed, as in: --number needs a whole number from <min> to <max>, not
    // "abc".
    const std::optional<int> value = ParseModelNumber(text);
    if (!value)
        throw Exception(Format("--number needs a whole number from %d to %d, not \"",
                               MinModelNumber, MaxModelNumber) +
                        text + "\"");
    return *value;
}

} // namespace

TEarlyRequest EarlyRequest(const std::vector<std::string>& arguments) {
    // No fault is checked here, so --help still answers when other arguments would be refused;
    // Help is returned when both flags are given.
    const TViewerParser parser(arguments);
    if (parser.Parser.isSet(parser.Help))
        return TEarlyRequest::Help;
    return parser.Parser.isSet(parser.Version) ? TEarlyRequest::Version : TEarlyRequest::None;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    const TViewerParser parser(arguments);
    if (!parser.Parsed)
        throw Exception(parser.Fault());
    const QCommandLineParser& options = parser.Parser;
    TCommandLine result;
    result.Help = options.isSet(parser.Help);
    result.Version = options.isSet(parser.Version);
    result.Frame = options.isSet(parser.Frame);
    result.NoSettings = options.isSet(parser.NoSettings);
    // The number is checked before the paths, so a bad number is the fault reported even when two
    // paths are also given.
    if (options.isSet(parser.Number))
        result.Number = ParseNumber(FromQt(options.value(parser.Number)));
    // values keeps one root per --textures, in the order given.
    for (const QString& root : options.values(parser.Textures))
        result.TextureRoots.push_back(FromQt(root));
    if (options.isSet(parser.Screenshot))
        result.ScreenshotFile = FromQt(options.value(parser.Screenshot));
    const QStringList paths = options.positionalArguments();
    // A path is a positional argument, and after "--" even one starting with a dash counts. A
    // second path is refused, and the message names it.
    if (paths.size() > 1)
        throw Exception("Only one path may be given, not also \"" + FromQt(paths[1]) + "\"");
    if (!paths.isEmpty())
        result.Path = FromQt(paths.front());
    // Checked last, so --frame without --screenshot is refused only when everything else read
    // well.
    if (result.Frame && !result.ScreenshotFile)
        throw Exception("--frame goes with --screenshot");
    return result;
}

std::string UsageText() {
    return "Usage: nifview [--no-settings] [--number N] [--textures ROOT]... [PATH]\n"
           "       nifview --screenshot FILE [--frame] [--number N] [--textures ROOT]... [PATH]\n"
           "\n"
           "Views a NIF model from a .nif file or from the first entry of an .npk/.mpk archive.\n"
           "\n"
           "  PATH               load this path at start-up, as if typed into the path box and\n"
           "                     Enter pressed; a \"%d\" in it takes the number box's value\n"
           "  --number N         set the number box to N (1 to 31) first; without PATH, this\n"
           "                     loads the built-in sample template with N, as changing the\n"
           "                     number box does\n"
           "  --screenshot FILE  paint the view once, save the window as a PNG image to FILE\n"
           "                     and exit; a failed load prints its message and exits with 1\n"
           "  --frame            with --screenshot: frame the selection (or the whole model)\n"
           "                     before the picture is taken\n"
           "  --textures ROOT    look for textures in ROOT too (a folder or an .npk/.mpk\n"
           "                     archive) after the model's folder, its archive and its data\n"
           "                     root; may be repeated\n"
           "  --no-settings      start with the default window, recent list and folder, and\n"
           "                     keep nothing of this run (also NIFVIEW_NO_SETTINGS=1)\n"
           "  --help             show this text\n"
           "  --version          show the version and exit\n"
           "Options that take a value take it as the next argument or after \"=\"\n"
           "(--number=2); \"--\" ends the options.\n";
}

std::string VersionText() {
    return std::string("nifview ") + NifviewVersion + "\n";
}

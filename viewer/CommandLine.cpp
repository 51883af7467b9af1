#include "CommandLine.h"

#include "Exceptions.h"

#include <charconv>

namespace {

bool IsHelp(const std::string& argument) {
    return argument == "--help" || argument == "-h";
}

int ParseNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 1 || value > 31)
        throw Exception("--number needs a whole number from 1 to 31, not \"" + text + "\"");
    return value;
}

} // namespace

bool WantsHelp(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--")
            return false;
        if (IsHelp(argument))
            return true;
    }
    return false;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    TCommandLine result;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (result.Path)
                throw Exception("Only one path may be given, not also \"" + argument + "\"");
            result.Path = argument;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (IsHelp(argument)) {
            result.Help = true;
        } else if (argument == "--frame") {
            result.Frame = true;
        } else if (argument.rfind("--textures=", 0) == 0) {
            result.TextureRoots.push_back(argument.substr(11));
        } else if (argument == "--number" || argument == "--screenshot" ||
                   argument == "--textures") {
            if (i + 1 >= arguments.size())
                throw Exception(argument + " needs a value");
            const std::string& value = arguments[++i];
            if (argument == "--number")
                result.Number = ParseNumber(value);
            else if (argument == "--textures")
                result.TextureRoots.push_back(value);
            else
                result.ScreenshotFile = value;
        } else {
            throw Exception("Unknown option \"" + argument + "\"");
        }
    }
    if (result.Frame && !result.ScreenshotFile)
        throw Exception("--frame goes with --screenshot");
    return result;
}

std::string UsageText() {
    return "Usage: nifview [--number N] [--textures ROOT]... [PATH]\n"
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
           "  --help             show this text\n";
}

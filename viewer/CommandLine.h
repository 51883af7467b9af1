// The viewer's command line: an optional model to load at start-up, and a screenshot mode that
// paints once, saves the window as a PNG and exits. Without arguments the viewer starts empty.
// Read with QCommandLineParser: "--number N" and "--number=N" both work, as in the tools.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TCommandLine {
    bool Help = false;
    bool Version = false;
    std::optional<std::string> ScreenshotFile;
    bool Frame = false;        // frame the selection before the screenshot
    std::optional<int> Number; // 1..31, for the number box
    std::optional<std::string> Path;
    bool NoSettings = false;               // start with the defaults and keep nothing
    std::vector<std::string> TextureRoots; // --textures, in order
};

// The arguments after the program name (Qt's own already taken out), as bytes: a path need not
// be valid text. Raises Exception with a message naming the fault for a command line it cannot
// use.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

enum class TEarlyRequest { None, Help, Version };

// Whether the arguments ask for the usage text or the version. Read before the window system is
// needed, while Qt's own options are still among the arguments: other faults do not count here.
TEarlyRequest EarlyRequest(const std::vector<std::string>& arguments);

std::string UsageText();

// "nifview <version>" and a line feed.
std::string VersionText();

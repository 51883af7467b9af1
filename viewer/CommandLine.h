// The viewer's command line: an optional model to load at start-up, and a screenshot mode that
// paints once, saves the window as a PNG and exits. Without arguments the viewer starts empty.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TCommandLine {
    bool Help = false;
    std::optional<std::string> ScreenshotFile;
    bool Frame = false;        // frame the selection before the screenshot
    std::optional<int> Number; // 1..31, for the number box
    std::optional<std::string> Path;
    std::vector<std::string> TextureRoots; // --textures, in order
};

// The arguments after the program name (Qt's own already taken out). Raises Exception with a
// message naming the fault for a command line it cannot use.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Whether the arguments ask for the usage text; read before the window system is needed.
bool WantsHelp(const std::vector<std::string>& arguments);

std::string UsageText();

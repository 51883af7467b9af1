// The program entry: masks floating-point exceptions, binds OpenGL, creates the main window and
// runs the event loop. The command line may name a model to load and ask for a screenshot.
#include "Application.h"
#include "CommandLine.h"
#include "GLEntryPoints.h"
#include "MainWindow.h"
#include "Screenshot.h"
#include "Settings.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace

int main(int argc, char** argv) {
    // Before Qt looks at the display: --help and --version work anywhere.
    switch (EarlyRequest(Arguments(argc, argv))) {
    case TEarlyRequest::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case TEarlyRequest::Version:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case TEarlyRequest::None:
        break;
    }
    gl::MaskFloatingPointExceptions();
    gl::BindOpenGL();

    TApplication application(argc, argv); // takes Qt's own options out of argv
    QCoreApplication::setApplicationName("nifview");
    TCommandLine commandLine;
    try {
        commandLine = ParseCommandLine(Arguments(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nifview: %s\n%s", error.what(), UsageText().c_str());
        return 2;
    }

    // Outlives the form, whose file dialog writes there when it goes.
    std::optional<TQtSettingsFolder> qtSettings;
    TForm1 form;
    if (commandLine.ScreenshotFile) {
        const int status = TakeScreenshot(form, commandLine);
        // The image is written: taking a model of tens of thousands of objects and its tree apart
        // one by one would only delay the exit, and the process's memory goes with it.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    qtSettings.emplace();
    // The screenshot above is the same on every run: it keeps no settings.
    const bool keepSettings = !SettingsDisabled(commandLine.NoSettings);
    const TSettingsFile settingsFile;
    if (keepSettings)
        form.ReadSettings(settingsFile);
    form.show();
    StartWith(form, commandLine);
    const int status = application.exec();
    if (keepSettings)
        form.WriteSettings(settingsFile);
    return status;
}

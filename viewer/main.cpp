// The program entry: masks floating-point exceptions, binds OpenGL, creates the main window and
// runs the event loop. The command line may name a model to load and ask for a screenshot.
#include "Application.h"
#include "CommandLine.h"
#include "GLEntryPoints.h"
#include "MainWindow.h"
#include "Screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace

int main(int argc, char** argv) {
    // Before Qt looks at the display: --help works anywhere.
    if (WantsHelp(Arguments(argc, argv))) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    gl::MaskFloatingPointExceptions();
    gl::BindOpenGL();

    TApplication application(argc, argv); // takes Qt's own options out of argv
    QCoreApplication::setApplicationName("nifview");
    TCommandLine commandLine;
    try {
        commandLine = ParseCommandLine(Arguments(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nifview: %s\n\n%s", error.what(), UsageText().c_str());
        return 2;
    }

    TForm1 form;
    if (commandLine.ScreenshotFile) {
        const int status = TakeScreenshot(form, commandLine);
        // The image is written: taking a model of tens of thousands of objects and its tree apart
        // one by one would only delay the exit, and the process's memory goes with it.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    form.show();
    StartWith(form, commandLine);
    return application.exec();
}

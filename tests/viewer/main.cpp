// The window tests need one application for the whole run, as the program has: the program's
// own, whose net catches errors that a handler let escape into the event loop.
#include <gtest/gtest.h>

#include "Application.h"
#include "GLEntryPoints.h"
#include "RenderTestHost.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>

bool RenderImmediateOnly = false;

// A window driven by real input on a display of its own (FormRealInputTest.cpp).
int RunRealInputChild(int argc, char** argv);
int RunRealKeysChild(int argc, char** argv);

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--real-input-child") == 0)
        return RunRealInputChild(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--real-keys-child") == 0)
        return RunRealKeysChild(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // The renderer's pixel tests run a second time on the path without vertex arrays.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--immediate-only") == 0)
            RenderImmediateOnly = true;
    // Listing the tests (ctest's discovery) needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // The user's own settings and thumbnails are never read or written: config and cache folders
    // of this run's own, and the programs the tests start keep none.
    QTemporaryDir config, cache;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CACHE_HOME", cache.path().toLocal8Bit().constData(), 1);
    setenv("NIFVIEW_NO_SETTINGS", "1", 1);
    TApplication app(argc, argv);
    // A message box would wait for a click that never comes; an error that gets this far is a
    // fault of the handler that let it out.
    app.ShowError = [](const std::string& text) {
        ADD_FAILURE() << "An error reached the event loop: " << text;
    };
    gl::BindOpenGL();
    return RUN_ALL_TESTS();
}

// The window tests need one application for the whole run, as the program has: the program's
// own, whose net catches errors that a handler let escape into the event loop.
#include <gtest/gtest.h>

#include "Application.h"
#include "GLEntryPoints.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    TApplication app(argc, argv);
    // A message box would wait for a click that never comes; an error that gets this far is a
    // fault of the handler that let it out.
    app.ShowError = [](const std::string& text) {
        ADD_FAILURE() << "An error reached the event loop: " << text;
    };
    gl::BindOpenGL();
    return RUN_ALL_TESTS();
}

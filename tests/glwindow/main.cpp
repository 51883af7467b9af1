// One QApplication for the whole run, as the program has, and the GL libraries bound first.
// Listing the tests (done at build time, without a display) needs neither.
#include <gtest/gtest.h>
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "GLEntryPoints.h"
#include "GLTestHost.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    gl::BindOpenGL();
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Qt's Wayland plugin (6.4) now and then deadlocks while it takes its connection down: its
    // event thread waits for a read that never comes, and the application's destructor for that
    // thread. The results are out by now, so the run ends here instead.
    if (IsWayland()) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}

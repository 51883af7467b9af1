// One QApplication for the whole run, as the program has, and the GL libraries bound first.
// Listing the tests (done at build time, without a display) needs neither.
#include <gtest/gtest.h>
#include <QApplication>

#include "GLEntryPoints.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    gl::BindOpenGL();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

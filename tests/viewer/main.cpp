// The window tests need one QApplication for the whole run, as the program has.
#include <QApplication>
#include <gtest/gtest.h>

#include "GLEntryPoints.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    gl::BindOpenGL();
    return RUN_ALL_TESTS();
}

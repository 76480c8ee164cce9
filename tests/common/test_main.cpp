// Test entry point shared by every test executable.
//
// Listing tests (test discovery) runs before any QApplication exists, because discovery
// runs without the tests' environment (no offscreen platform). Every real run gets a
// QApplication on the offscreen platform unless the environment already chose one.
#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

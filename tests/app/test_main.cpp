// The widget tests' entry point: one application object that lives exactly as
// long as the tests, so nothing of Qt is torn down after main returns.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

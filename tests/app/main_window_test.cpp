/*
 * Builds a fresh main window in each test and checks its starting size, its minimum and the order
 * of its two tabs, which callers rely on when they select a tab by index.
 */
#include "app/main_window.h"

#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

TEST(MainWindow, HasTheTitleSizesAndTwoTabs) {
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Korvel"));
    EXPECT_EQ(window.size(), QSize(1080, 760));
    EXPECT_EQ(window.minimumSize(), QSize(860, 560));

    QTabWidget* tabs = window.tabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(window.centralWidget(), tabs);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Scan Models"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Compare Models"));
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST(MainWindow, CannotShrinkBelowItsMinimum) {
    MainWindow window;
    window.show();
    // 400 by 300 is under the minimum of 860 by 560 in both directions, so width and height must
    // both be held back.
    window.resize(400, 300);
    EXPECT_GE(window.width(), 860);
    EXPECT_GE(window.height(), 560);
}

}  // namespace
}  // namespace korvel::app

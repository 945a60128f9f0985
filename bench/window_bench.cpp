// The window's responsiveness over a large result: 100,000 control rows in
// the real Scan Models tab, timing one search keystroke (filter, sort, table
// model reset and repaint) and one heading click (sort, reset, repaint).
//
//   korvel_window_bench [--rows N]
#include "control_report.h"

#include "app/main_window.h"
#include "app/scan_tab.h"
#include "app/settings.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using korvel::app::ScanGuiApp;

// Wall-clock milliseconds of each run of `work`, with the events it causes.
std::vector<double> time_runs(int runs, const std::function<void(int)>& work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work(run);
        QApplication::processEvents();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        times.push_back(elapsed.count());
    }
    std::sort(times.begin(), times.end());
    return times;
}

void report(const char* what, const std::vector<double>& times) {
    std::printf("%-40s median %6.1f ms, best %6.1f ms, worst %6.1f ms\n", what, times[times.size() / 2],
                times.front(), times.back());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::int64_t rows = 100000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0) {
            rows = std::atoll(argv[i + 1]);
        }
    }
    QApplication application(argc, argv);
    const QTemporaryDir settings;
    korvel::app::use_isolated_config_paths(settings.path().toStdString());

    korvel::app::MainWindow window;
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    ScanGuiApp* tab = window.scan_tab();
    (void)window.guard().try_start();  // as the scan request does
    korvel::app::ScanMessage done;
    done.kind = korvel::app::SCAN_DONE;
    done.report = std::make_shared<const korvel::scan::ScanReport>(korvel::bench::synthetic_control_report(rows));
    tab->queue()->post(done);
    tab->poll_queue();
    tab->controls_panel()->master_filter->setCurrentText(QStringLiteral("All controls"));
    QApplication::processEvents();
    std::printf("%lld control rows in the controls table\n", static_cast<long long>(tab->visible_control_rows().size()));

    QLineEdit* search = tab->controls_panel()->search;
    report("search keystroke (type or erase one letter)", time_runs(10, [&](int run) {
               if (run % 2 == 0) {
                   QTest::keyClick(search, Qt::Key_J);
               } else {
                   QTest::keyClick(search, Qt::Key_Backspace);
               }
           }));
    QHeaderView* header = tab->controls_panel()->table->horizontalHeader();
    report("sort by a heading click (name, count)", time_runs(10, [&](int run) {
               emit header->sectionClicked(run % 4 < 2 ? 0 : 2);
           }));
    return 0;
}

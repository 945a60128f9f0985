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
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

using korvel::app::ScanGuiApp;

struct Timings {
    std::vector<double> wall;       // milliseconds, sorted
    std::vector<double> processor;  // milliseconds, sorted
};

// The time of each run of `work` with the events it causes: wall clock, and
// processor time, which a machine busy with other work disturbs less.
Timings time_runs(int runs, const std::function<void(int)>& work) {
    Timings timings;
    for (int run = 0; run < runs; ++run) {
        const std::clock_t cpu_start = std::clock();
        const auto start = std::chrono::steady_clock::now();
        work(run);
        QApplication::processEvents();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        timings.wall.push_back(elapsed.count());
        timings.processor.push_back(static_cast<double>(std::clock() - cpu_start) * 1000.0 / CLOCKS_PER_SEC);
    }
    std::sort(timings.wall.begin(), timings.wall.end());
    std::sort(timings.processor.begin(), timings.processor.end());
    return timings;
}

void report(const char* what, const Timings& timings) {
    std::printf("%-42s processor median %5.1f ms (best %5.1f); wall median %5.1f ms (best %5.1f, worst %5.1f)\n",
                what, timings.processor[timings.processor.size() / 2], timings.processor.front(),
                timings.wall[timings.wall.size() / 2], timings.wall.front(), timings.wall.back());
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

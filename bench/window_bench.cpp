// The window's responsiveness over a large result, in the real Scan Models
// tab: 100,000 control rows, timing one search keystroke (filter, sort, table
// model reset and repaint) and one heading click (sort, reset, repaint); then
// a library of 36,000 models, timing "View Models" on a control that 20,000
// of them hold and one keystroke in the scoped models search.
//
//   korvel_window_bench [--rows N] [--models N]
#include "control_report.h"
#include "measure.h"

#include "app/main_window.h"
#include "app/scan_tab.h"
#include "app/settings.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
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
        timings.processor.push_back(korvel::bench::cpu_seconds_since(cpu_start) * 1000.0);
    }
    std::sort(timings.wall.begin(), timings.wall.end());
    std::sort(timings.processor.begin(), timings.processor.end());
    return timings;
}

void report(const char* what, const Timings& timings) {
    std::printf("%-42s processor median %5.1f ms (best %5.1f); wall median %5.1f ms (best %5.1f, worst %5.1f)\n", what,
                timings.processor[timings.processor.size() / 2], timings.processor.front(),
                timings.wall[timings.wall.size() / 2], timings.wall.front(), timings.wall.back());
}

// Hands `report` to the tab as a finished scan would.
void show_result(korvel::app::MainWindow& window, korvel::scan::ScanReport report) {
    (void)window.guard().try_start();  // as the scan request does
    korvel::app::ScanMessage done;
    done.kind = korvel::app::ScanMessageKind::done;
    done.report = std::make_shared<const korvel::scan::ScanReport>(std::move(report));
    window.scan_tab()->queue()->post(done);
    window.scan_tab()->poll_queue();
    window.scan_tab()->controls_panel()->master_filter->setCurrentText(QStringLiteral("All controls"));
    QApplication::processEvents();
}

void time_control_table(korvel::app::MainWindow& window, std::int64_t rows) {
    show_result(window, korvel::bench::synthetic_control_report(rows));
    ScanGuiApp* tab = window.scan_tab();
    std::printf("%lld control rows in the controls table\n",
                static_cast<long long>(tab->visible_control_rows().size()));
    QLineEdit* search = tab->controls_panel()->search;
    report("search keystroke (type or erase one letter)",
           time_runs(10, [&](int run) { QTest::keyClick(search, run % 2 == 0 ? Qt::Key_J : Qt::Key_Backspace); }));
    QHeaderView* header = tab->controls_panel()->table->horizontalHeader();
    report("sort by a heading click (name, count)",
           time_runs(10, [&](int run) { emit header->sectionClicked(run % 4 < 2 ? 0 : 2); }));
}

void time_scoped_models_table(korvel::app::MainWindow& window, std::int64_t models) {
    show_result(window, korvel::bench::synthetic_model_library(models));
    ScanGuiApp* tab = window.scan_tab();
    // Most widespread first: the first row is the control of the scope.
    const auto select_first_control = [tab] {
        tab->controls_panel()->table->selectRow(0);
        tab->result_tabs()->setCurrentIndex(0);
        QApplication::processEvents();
    };
    select_first_control();
    std::printf("%lld models; \"View Models\" on a control held by %lld of them\n", static_cast<long long>(models),
                static_cast<long long>(tab->visible_control_rows().front().model_paths.size()));
    report("\"View Models\" (both panels rebuilt)", time_runs(10, [&](int run) {
               if (run > 0) {
                   select_first_control();
               }
               tab->controls_panel()->view_models->click();
           }));
    std::printf("%lld rows in the scoped models table\n",
                static_cast<long long>(tab->models_panel()->model->rows().size()));
    report("scoped models search keystroke", time_runs(10, [&](int run) {
               QTest::keyClick(tab->models_panel()->search, run % 2 == 0 ? Qt::Key_7 : Qt::Key_Backspace);
           }));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::int64_t rows = 100000;
    std::int64_t models = 36000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0) {
            rows = std::atoll(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--models") == 0) {
            models = std::atoll(argv[i + 1]);
        }
    }
    QApplication application(argc, argv);
    const QTemporaryDir settings;
    korvel::app::use_isolated_config_paths(settings.path().toStdString());

    korvel::app::MainWindow window;
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    time_control_table(window, rows);
    time_scoped_models_table(window, models);
    return 0;
}

// Takes the README's pictures of the real window: drives it as a person
// would (fills the setup, scans, opens a details dialog) and saves what it
// shows as PNG files.
//
//     korvel_screenshots OUTPUT_FOLDER CORPUS_FOLDER
#include "app/compare_tab.h"
#include "app/main_window.h"
#include "app/prompts.h"
#include "app/scan_tab.h"
#include "app/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <iostream>

namespace {

namespace fs = std::filesystem;
using korvel::app::MainWindow;

void save(QWidget* widget, const fs::path& path) {
    QTest::qWait(200);
    if (!widget->grab().save(QString::fromStdString(path.string()))) {
        std::cerr << "could not save " << path << '\n';
    }
}

bool wait_idle(MainWindow& window) {
    QElapsedTimer timer;
    timer.start();
    while (window.guard().running()) {
        if (timer.elapsed() > 120000) {
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: korvel_screenshots OUTPUT_FOLDER CORPUS_FOLDER\n";
        return 2;
    }
    const fs::path out(argv[1]);
    const fs::path corpus = fs::absolute(argv[2]).lexically_normal();
    fs::create_directories(out);
    const QTemporaryDir settings;
    korvel::app::use_isolated_config_paths(settings.path().toStdString());
    // No message box may wait for a person here.
    korvel::app::prompts().message = [](QWidget*, korvel::app::MessageKind, const QString&, const QString& text) {
        std::cerr << text.toStdString() << '\n';
    };

    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    korvel::app::ScanGuiApp* tab = window.scan_tab();
    tab->target_entry()->setText(QString::fromStdString((corpus / "models").string()));
    tab->master_check()->setChecked(true);
    tab->master_entry()->setText(
        QString::fromStdString((corpus / "masters/tf/cfg/sfm_defaultanimationgroups.txt").string()));
    save(&window, out / "scan-setup.png");

    QTest::mouseClick(tab->scan_button(), Qt::LeftButton);
    if (!wait_idle(window)) {
        return 1;
    }
    tab->controls_panel()->master_filter->setCurrentText(QStringLiteral("All controls"));
    tab->controls_panel()->table->selectRow(3);
    save(&window, out / "scan-controls.png");

    QTest::mouseClick(tab->controls_panel()->details, Qt::LeftButton);
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        if (dialog->windowTitle().startsWith(QStringLiteral("Details -- "))) {
            save(dialog, out / "scan-details.png");
            dialog->close();
        }
    }
    QTest::mouseClick(tab->controls_panel()->view_models, Qt::LeftButton);
    save(&window, out / "scan-models.png");

    // The Compare Models tab: the TF2 scout against a Half-Life 2 citizen.
    window.tabs()->setCurrentIndex(1);
    korvel::app::DiffGuiApp* compare = window.compare_tab();
    compare->old_entry()->setText(QString::fromStdString((corpus / "models/tf/models/player/scout.mdl").string()));
    compare->new_entry()->setText(
        QString::fromStdString((corpus / "models/lambdagon/models/player/rebel/male_07_playermodel.mdl").string()));
    QTest::mouseClick(compare->compare_button(), Qt::LeftButton);
    if (!wait_idle(window)) {
        return 1;
    }
    compare->select_section("raw_flex");
    const int last_row = compare->change_table()->model()->rowCount() - 1;
    compare->change_table()->selectRow(last_row);
    compare->change_table()->scrollToBottom();
    save(&window, out / "compare-change.png");

    compare->select_section("bones");
    compare->full_list_switch()->setChecked(true);
    compare->full_list_table()->selectRow(1);
    save(&window, out / "compare-full-list.png");

    QTest::mouseClick(compare->comparison_details_button(), Qt::LeftButton);
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        if (dialog->windowTitle() == QStringLiteral("Comparison Details")) {
            save(dialog, out / "compare-details.png");
            dialog->close();
        }
    }
    return 0;
}

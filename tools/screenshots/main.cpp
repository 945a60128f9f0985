// Takes the README's pictures of the real window: drives it as a person
// would (fills the setup, scans, opens a details dialog, compares, shrinks
// the window to its minimum size) and saves what it shows as PNG files.
//
//     korvel_screenshots OUTPUT_FOLDER CORPUS_FOLDER
#include "app/compare_tab.h"
#include "app/folder_compare_panel.h"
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

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvel::app::MainWindow;

void save(QWidget* widget, const fs::path& path) {
    QTest::qWait(200);
    if (!widget->grab().save(QString::fromStdString(path.string()))) {
        std::cerr << "could not save " << path << '\n';
    }
}

// The window at its minimum size, laid out again before the picture.
void save_at_minimum(MainWindow& window, const fs::path& path) {
    const QSize size = window.size();
    window.resize(window.minimumSize());
    save(&window, path);
    window.resize(size);
    QTest::qWait(50);
}

// Copies the first `size` bytes of `from` to `to`.
bool copy_head(const fs::path& from, const fs::path& to, std::streamsize size) {
    std::ifstream in(from, std::ios::binary);
    std::vector<char> bytes(static_cast<std::size_t>(size));
    in.read(bytes.data(), size);
    std::ofstream out(to, std::ios::binary);
    out.write(bytes.data(), in.gcount());
    return in.gcount() == size && static_cast<bool>(out);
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

// Saves the dialog with this title (or title start) and closes it.
void save_dialog(const MainWindow& window, const QString& title, const fs::path& path) {
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        if (dialog->windowTitle().startsWith(title)) {
            save(dialog, path);
            dialog->close();
        }
    }
}

// The shared corpus against its Master: setup, both result tabs, a
// control's details, and both tabs at the window's minimum size.
bool scan_pictures(MainWindow& window, const fs::path& corpus, const fs::path& out) {
    korvel::app::ScanGuiApp* tab = window.scan_tab();
    tab->target_entry()->setText(QString::fromStdString((corpus / "models").string()));
    tab->master_check()->setChecked(true);
    tab->master_entry()->setText(
        QString::fromStdString((corpus / "masters/tf/cfg/sfm_defaultanimationgroups.txt").string()));
    save(&window, out / "scan-setup.png");

    QTest::mouseClick(tab->scan_button(), Qt::LeftButton);
    if (!wait_idle(window)) {
        return false;
    }
    tab->controls_panel()->master_filter->setCurrentText(QStringLiteral("All controls"));
    tab->controls_panel()->table->selectRow(3);
    save(&window, out / "scan-controls.png");
    QTest::mouseClick(tab->controls_panel()->details, Qt::LeftButton);
    save_dialog(window, QStringLiteral("Details -- "), out / "scan-details.png");
    save_at_minimum(window, out / "scan-controls-minimum.png");
    QTest::mouseClick(tab->controls_panel()->view_models, Qt::LeftButton);
    save(&window, out / "scan-models.png");
    save_at_minimum(window, out / "scan-models-minimum.png");
    return true;
}

// Selects the controls table's row of this control.
bool select_control(korvel::app::ScanGuiApp* tab, const QString& literal) {
    QTableView* table = tab->controls_panel()->table;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        if (table->model()->index(row, 0).data().toString() == literal) {
            table->selectRow(row);
            return true;
        }
    }
    std::cerr << "no control " << literal.toStdString() << '\n';
    return false;
}

// A character model alone, standing, its left forearm lit in the skeleton
// beside its controls; then the corpus, whose Details for that bone draw the
// first model that holds it.
bool skeleton_pictures(MainWindow& window, const fs::path& character, const fs::path& corpus, const fs::path& out) {
    korvel::app::ScanGuiApp* tab = window.scan_tab();
    const QString bone = QStringLiteral("bip_lowerArm_L");
    tab->target_entry()->setText(QString::fromStdString(character.string()));
    tab->master_check()->setChecked(false);
    QTest::mouseClick(tab->scan_button(), Qt::LeftButton);
    if (!wait_idle(window) || !select_control(tab, bone)) {
        return false;
    }
    save(&window, out / "scan-skeleton.png");
    tab->target_entry()->setText(QString::fromStdString((corpus / "models").string()));
    QTest::mouseClick(tab->scan_button(), Qt::LeftButton);
    if (!wait_idle(window)) {
        return false;
    }
    tab->controls_panel()->search->setText(bone);
    if (!select_control(tab, bone)) {
        return false;
    }
    QTest::mouseClick(tab->controls_panel()->details, Qt::LeftButton);
    save_dialog(window, QStringLiteral("Details -- "), out / "scan-skeleton-details.png");
    tab->controls_panel()->search->clear();
    return true;
}

// The TF2 scout against a Half-Life 2 citizen, then against a copy of the
// citizen cut short after its header (every section not comparable, the
// longest rollup), at the default and the minimum size.
bool compare_pictures(MainWindow& window, const fs::path& scout, const fs::path& male_07, const fs::path& cut,
                      const fs::path& out) {
    window.tabs()->setCurrentIndex(1);
    korvel::app::DiffGuiApp* compare = window.compare_tab();
    compare->old_entry()->setText(QString::fromStdString(scout.string()));
    compare->new_entry()->setText(QString::fromStdString(male_07.string()));
    QTest::mouseClick(compare->compare_button(), Qt::LeftButton);
    if (!wait_idle(window)) {
        return false;
    }
    compare->select_section(korvel::compare::SectionKey::raw_flex);
    const int last_row = compare->change_table()->model()->rowCount() - 1;
    compare->change_table()->selectRow(last_row);
    compare->change_table()->scrollToBottom();
    save(&window, out / "compare-change.png");
    save_at_minimum(window, out / "compare-change-minimum.png");

    compare->select_section(korvel::compare::SectionKey::bones);
    compare->full_list_switch()->setChecked(true);
    compare->full_list_table()->selectRow(1);
    save(&window, out / "compare-full-list.png");
    save_at_minimum(window, out / "compare-full-list-minimum.png");
    QTest::mouseClick(compare->comparison_details_button(), Qt::LeftButton);
    save_dialog(window, QStringLiteral("Comparison Details"), out / "compare-details.png");

    compare->new_entry()->setText(QString::fromStdString(cut.string()));
    QTest::mouseClick(compare->compare_button(), Qt::LeftButton);
    if (!wait_idle(window)) {
        return false;
    }
    compare->select_section(korvel::compare::SectionKey::bones);
    save(&window, out / "compare-unreadable.png");
    save_at_minimum(window, out / "compare-unreadable-minimum.png");
    return true;
}

// Copies every model of `from` (at any depth) into `to` under the same
// relative paths; the number copied.
int copy_models(const fs::path& from, const fs::path& to) {
    int copied = 0;
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        if (entry.is_regular_file() && entry.path().extension() == ".mdl") {
            const fs::path target = to / entry.path().lexically_relative(from);
            fs::create_directories(target.parent_path());
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
            ++copied;
        }
    }
    return copied;
}

// An update of a pack of real models: the old pack is the corpus's models;
// in the new one the scout has a bone renamed, a prop lost, another added,
// a model renamed in letter case only and one cut short. The folder
// comparison, sorted changed first.
bool folder_pictures(MainWindow& window, const fs::path& corpus, const fs::path& work, const fs::path& out) {
    const fs::path old_pack = work / "pack-1.0";
    const fs::path new_pack = work / "pack-1.1";
    for (const char* part : {"tf", "lambdagon", "momentum", "amongus"}) {
        copy_models(corpus / "models" / part, old_pack / part);
        copy_models(corpus / "models" / part, new_pack / part);
    }
    const fs::path scout = new_pack / "tf/models/player/scout.mdl";
    std::ifstream in(scout, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::size_t at = bytes.find(std::string("bip_pelvis\0", 11));
    if (at == std::string::npos) {
        return false;
    }
    bytes[at + 9] = 'X';
    std::ofstream(scout, std::ios::binary) << bytes;
    std::vector<fs::path> momentum;
    for (const auto& entry : fs::recursive_directory_iterator(new_pack / "momentum")) {
        if (entry.is_regular_file()) {
            momentum.push_back(entry.path());
        }
    }
    std::sort(momentum.begin(), momentum.end());
    if (momentum.size() < 4) {
        return false;
    }
    fs::remove(momentum[0]);
    std::string recased = momentum[1].filename().string();
    recased[0] = static_cast<char>(std::islower(static_cast<unsigned char>(recased[0])) != 0
                                       ? std::toupper(static_cast<unsigned char>(recased[0]))
                                       : std::tolower(static_cast<unsigned char>(recased[0])));
    fs::rename(momentum[1], momentum[1].parent_path() / recased);
    copy_head(momentum[2], momentum[2].string() + ".tmp", 300);
    fs::rename(momentum[2].string() + ".tmp", momentum[2]);
    fs::copy_file(corpus / "models/tf/models/player/scout.mdl", new_pack / "tf/models/player/scout_alt.mdl");

    window.tabs()->setCurrentIndex(1);
    korvel::app::DiffGuiApp* compare = window.compare_tab();
    compare->old_entry()->setText(QString::fromStdString(old_pack.string()));
    compare->new_entry()->setText(QString::fromStdString(new_pack.string()));
    QTest::mouseClick(compare->compare_button(), Qt::LeftButton);
    if (!wait_idle(window)) {
        return false;
    }
    compare->folder_panel()->pairs_table()->selectRow(0);
    save(&window, out / "compare-folders.png");
    save_at_minimum(window, out / "compare-folders-minimum.png");
    compare->folder_panel()->open_selected_pair();
    if (!wait_idle(window)) {
        return false;
    }
    compare->select_section(korvel::compare::SectionKey::bones);
    save(&window, out / "compare-folders-pair.png");
    compare->back_to_folder();
    return true;
}

// A folder of a whole model and two unreadable ones: the Issues dialog, which
// opens on its first tab with rows.
bool issues_picture(MainWindow& window, const fs::path& folder, const fs::path& out) {
    window.tabs()->setCurrentIndex(0);
    korvel::app::ScanGuiApp* tab = window.scan_tab();
    tab->target_entry()->setText(QString::fromStdString(folder.string()));
    tab->master_check()->setChecked(false);
    QTest::mouseClick(tab->scan_button(), Qt::LeftButton);
    if (!wait_idle(window)) {
        return false;
    }
    for (QPushButton* button : tab->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("View Model Read Issues")) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    // Where the walk was kept out of a folder (run as a user that permission
    // bits keep out), its tab too.
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        auto* tabs = dialog->windowTitle() == QStringLiteral("Issues") ? dialog->findChild<QTabWidget*>() : nullptr;
        if (tabs != nullptr && tabs->count() > 3) {
            const int opened = tabs->currentIndex();
            tabs->setCurrentIndex(3);
            save(dialog, out / "scan-issues-folders.png");
            tabs->setCurrentIndex(opened);
        }
    }
    save_dialog(window, QStringLiteral("Issues"), out / "scan-issues.png");
    return true;
}

// The health check: a real game folder's models with problems, one
// model's problems, and a copy cut short, alone and beside its whole
// original.
bool problems_pictures(MainWindow& window, const fs::path& corpus, const fs::path& health, const fs::path& out) {
    korvel::app::ScanGuiApp* tab = window.scan_tab();
    tab->target_entry()->setText(QString::fromStdString((corpus / "packs/wire/models").string()));
    tab->master_check()->setChecked(false);
    QTest::mouseClick(tab->scan_button(), Qt::LeftButton);
    if (!wait_idle(window)) {
        return false;
    }
    tab->result_tabs()->setCurrentIndex(1);
    tab->models_panel()->only_problems->setChecked(true);
    tab->models_panel()->table->selectRow(0);
    save(&window, out / "scan-problems.png");
    QTest::mouseClick(tab->models_panel()->view_problems, Qt::LeftButton);
    save_dialog(window, QStringLiteral("Problems of"), out / "scan-problems-dialog.png");
    tab->models_panel()->only_problems->setChecked(false);

    tab->target_entry()->setText(QString::fromStdString((health / "scout_cut.mdl").string()));
    QTest::mouseClick(tab->scan_button(), Qt::LeftButton);
    if (!wait_idle(window)) {
        return false;
    }
    save(&window, out / "scan-problems-cut.png");
    tab->target_entry()->setText(QString::fromStdString(health.string()));
    QTest::mouseClick(tab->scan_button(), Qt::LeftButton);
    if (!wait_idle(window)) {
        return false;
    }
    tab->result_tabs()->setCurrentIndex(1);
    save(&window, out / "scan-problems-cut-table.png");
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

    // Damaged copies of a real model, in a folder of their own.
    const fs::path scout = corpus / "models/tf/models/player/scout.mdl";
    const fs::path male_07 = corpus / "models/lambdagon/models/player/rebel/male_07_playermodel.mdl";
    const QTemporaryDir work;
    const fs::path damaged = fs::path(work.path().toStdString()) / "damaged";
    fs::create_directories(damaged);
    const fs::path cut = damaged / "male_07_cut.mdl";
    std::error_code ec;
    fs::copy_file(male_07, damaged / "male_07_playermodel.mdl", ec);
    if (ec || !copy_head(male_07, cut, 200) || !copy_head(male_07, damaged / "male_07_header.mdl", 6)) {
        std::cerr << "could not copy " << male_07 << '\n';
        return 1;
    }

    // A copy of a real model cut short, beside its whole original.
    const fs::path health = fs::path(work.path().toStdString()) / "health";
    fs::create_directories(health);
    fs::copy_file(scout, health / "scout.mdl", ec);
    if (ec || !copy_head(scout, health / "scout_cut.mdl", 300000)) {
        std::cerr << "could not copy " << scout << '\n';
        return 1;
    }

    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    // A folder that refuses listing, for a run as a user it keeps out.
    const fs::path closed = damaged / "closed";
    fs::create_directories(closed);
    fs::permissions(closed, fs::perms::none);
    const bool taken = scan_pictures(window, corpus, out) && skeleton_pictures(window, scout, corpus, out) &&
                       compare_pictures(window, scout, male_07, cut, out) && issues_picture(window, damaged, out) &&
                       folder_pictures(window, corpus, fs::path(work.path().toStdString()), out) &&
                       problems_pictures(window, corpus, health, out);
    fs::permissions(closed, fs::perms::owner_all, ec);  // so that the temporary folder can go
    return taken ? 0 : 1;
}

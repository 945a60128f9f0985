#pragma once
// Files and folders dropped onto a tab from the file manager: the local
// paths among the dropped items, and what a drop onto the Scan Models tab
// fills in, and what the Compare Models tab takes.

#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace korvel::app {

// The local files and folders among dropped items, in their order, in the
// platform's own path form.
[[nodiscard]] QStringList dropped_paths(const QMimeData* data);

// What a drop fills on the Scan Models tab: the first folder or model file
// becomes the scan target, the first ".txt" file the Master. Either is absent
// when the drop holds none; anything else dropped is ignored.
struct ScanDrop {
    std::optional<QString> target;
    std::optional<QString> master;

    [[nodiscard]] bool empty() const { return !target && !master; }
};

[[nodiscard]] ScanDrop scan_drop(const QStringList& paths);

// What a drop gives the Compare Models tab: the model files (".mdl" in any
// case) in their order, and everything else, which the tab refuses.
struct CompareDrop {
    QStringList models;
    QStringList refused;
};

[[nodiscard]] CompareDrop compare_drop(const QStringList& paths);

}  // namespace korvel::app

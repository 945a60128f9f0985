/*
 * Turns dropped URLs into native local paths, then sorts those paths into what each tab accepts,
 * by extension and a directory check on disk.
 */
#include "app/file_drops.h"

#include "app/qt_text.h"
#include "mdl/discovery.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

#include <filesystem>

namespace korvel::app {

namespace fs = std::filesystem;

QStringList dropped_paths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths << QDir::toNativeSeparators(url.toLocalFile());
        }
    }
    return paths;
}

ScanDrop scan_drop(const QStringList& paths) {
    ScanDrop drop;
    for (const QString& path : paths) {
        std::error_code ec;
        const fs::path file = to_path(path);
        // Once the target is set, later folders and models reach the second test and fail it. The
        // error_code overload reports an unreadable path as no directory instead of throwing, so a
        // missing ".mdl" path still becomes the target.
        if (!drop.target &&
            (fs::is_directory(file, ec) || path.endsWith(QStringLiteral(".mdl"), Qt::CaseInsensitive))) {
            drop.target = path;
        } else if (!drop.master && path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) &&
                   !fs::is_directory(file, ec)) {
            drop.master = path;
        }
    }
    return drop;
}

CompareDrop compare_drop(const QStringList& paths) {
    CompareDrop drop;
    for (const QString& path : paths) {
        std::error_code ec;
        const fs::path file = to_path(path);
        // A folder named like "old.mdl" is refused.
        if (mdl::has_mdl_extension(file) && !fs::is_directory(file, ec)) {
            drop.models << path;
        } else {
            drop.refused << path;
        }
    }
    return drop;
}

}  // namespace korvel::app

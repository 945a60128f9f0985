#pragma once
// Conversions between the core's UTF-8 texts and paths and Qt's texts.

#include "common/path_text.h"

#include <QDir>
#include <QString>

#include <filesystem>
#include <string_view>

namespace korvel::app {

[[nodiscard]] inline QString qt_text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A path as typed or chosen in the window, in the platform's form (typed
// forward slashes become backslashes on Windows), so that every message and
// report that echoes it, and every path found below it, reads one way.
[[nodiscard]] inline std::filesystem::path to_path(const QString& text) {
#ifdef _WIN32
    return std::filesystem::path(QDir::toNativeSeparators(text).toStdWString());
#else
    return std::filesystem::path(text.toStdString());
#endif
}

// A path in the platform's normal form (backslashes on Windows); bytes that
// are not UTF-8 show as U+FFFD.
[[nodiscard]] inline QString native_path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    return QDir::toNativeSeparators(QString::fromStdWString(path.wstring()));
#else
    return QString::fromStdString(common::path_text(path));
#endif
}

}  // namespace korvel::app

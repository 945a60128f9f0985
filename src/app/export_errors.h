#pragma once
// The error box text of an export that could not be written, shared by both
// tabs' exports.

#include <QString>

#include <exception>

namespace korvel::app {

// "Could not write the export file:\n{path}\n\n{error}", {error} being the
// operating system's own text for a system error.
[[nodiscard]] QString write_error_text(const QString& path, const std::exception& error);

}  // namespace korvel::app

/*
 * Builds the message for a failed export; a std::system_error gives just its code's text, because
 * its what() can wrap that in further detail.
 */
#include "app/export_errors.h"

#include <system_error>

namespace korvel::app {

QString write_error_text(const QString& path, const std::exception& error) {
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    const QString reason =
        system != nullptr ? QString::fromStdString(system->code().message()) : QString::fromUtf8(error.what());
    return QStringLiteral("Could not write the export file:\n") + path + QStringLiteral("\n\n") + reason;
}

}  // namespace korvel::app

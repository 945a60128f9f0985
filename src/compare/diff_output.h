#pragma once
// The comparison engine's own plain-text report and its JSON document. Both
// cover the whole comparison, whatever a screen shows.

#include "common/json.h"
#include "compare/diff_report.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::compare {

// Heading of a section in the plain-text report ("BONES", ...).
[[nodiscard]] std::string section_display_name(SectionKey key);

// The plain-text report, ending with exactly one line feed.
[[nodiscard]] std::string format_diff_report(const DiffReport& report);

// The JSON document as an ordered tree.
[[nodiscard]] common::Json diff_report_to_jsonable(const DiffReport& report);

// Writes the JSON document to `path`, replacing it. Operating-system errors
// are thrown as std::system_error.
void write_diff_report_json(const DiffReport& report, const std::filesystem::path& path);

}  // namespace korvel::compare

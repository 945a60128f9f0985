#pragma once
// The Compare Models tab's TXT export: the whole comparison in the
// interface's own section names and field labels, whatever is on screen.

#include "compare/diff_report.h"

#include <string>

namespace korvel::presentation {

// The report text, ending with exactly one line feed.
[[nodiscard]] std::string format_comparison_txt_report(const compare::DiffReport& report);

}  // namespace korvel::presentation

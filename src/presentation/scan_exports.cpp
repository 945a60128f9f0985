/*
 * Turns scan results into export text and files. Current Results go from rows to lines, then to
 * one string with the platform's line ends, which is written in one go. Full Scan Data is produced
 * row by row from the report and streamed through a sink, so the whole table is never held as
 * text. Both TSV forms pass their rows through tsv_line, which keeps the fields escaped alike. The
 * extension helpers work on path text and touch no disk.
 */
#include "presentation/scan_exports.h"

#include "common/file_replace.h"
#include "common/path_text.h"
#include "common/text_file.h"
#include "common/text_forms.h"
#include "common/unicode.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace korvel::presentation {

namespace fs = std::filesystem;

namespace {

// Extensions must stay lower case, because ends_with_ignoring_case lowers only the path's tail and
// compares it with the entry as written.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> FORMAT_EXTENSIONS = {{
    {"txt", ".txt"},
    {"tsv", ".tsv"},
    {"sqlite", ".sqlite"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> REMAP_LABELS = {{
    {"PASSTHRU", "Passthru"},
    {"2WAY", "2-Way"},
    {"NWAY", "N-Way"},
    {"EYELID", "Eyelid"},
}};

// The order of this table is the order in which format_flex_controller_refs prints the roles.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> ROLE_LABELS = {{
    {"mono", "Mono"},
    {"left", "Left"},
    {"right", "Right"},
    {"nway_value", "N-Way Value"},
}};

// Changes A to Z only. Bytes of multi-byte UTF-8 characters pass through untouched and the length
// stays the same, which the suffix test depends on.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view lower_suffix) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= lower_suffix.size() &&
           ascii_lower(text.substr(text.size() - lower_suffix.size())) == lower_suffix;
}

// Appends a heading, an underline, one line per literal and a closing blank line. An empty list
// adds nothing, not even the heading.
void add_section(std::vector<std::string>& lines, std::string_view title, std::string_view label,
                 const std::vector<std::string_view>& literals) {
    if (literals.empty()) {
        return;
    }
    const std::string heading =
        std::string(title) + " (" + common::grouped(static_cast<std::int64_t>(literals.size())) + ")";
    lines.push_back(heading);
    // Builds a string of equals signs as long as the heading: "BONES (3)" has nine characters and
    // gets nine signs.
    lines.emplace_back(heading.size(), '=');
    for (const std::string_view literal : literals) {
        lines.push_back(std::string(label) + '\t' + std::string(literal));
    }
    lines.emplace_back();
}

// Joins the fields with tabs and adds no line end. Escaping is done per field, before joining, so
// the separating tabs are not escaped themselves.
std::string tsv_line(std::span<const std::string> fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += '\t';
        }
        line += common::tsv_field(fields[i]);
    }
    return line;
}

[[noreturn]] void raise_write_error(const fs::path& path) {
    // Reads errno before any other call can change it. A stream can fail without setting it, and a
    // code of zero would mean success, so EIO stands in then.
    const int error = errno != 0 ? errno : EIO;
    throw std::system_error(error, std::generic_category(), common::path_text(path));
}

// Returns a pointer into report.controls, valid as long as that list is unchanged, or null when no
// entry has both the literal and the type.
const scan::ControlEntry* find_entry(const scan::ScanReport& report, std::string_view literal,
                                     std::string_view control_type) {
    const auto found =
        std::lower_bound(report.controls.begin(), report.controls.end(), std::pair(literal, control_type),
                         [](const scan::ControlEntry& entry, const auto& key) {
                             return std::pair(entry.literal, entry.control_type) < key;
                         });
    // lower_bound yields the first entry not below the key, which may be a different control, so
    // both parts are checked before it counts as found.
    if (found != report.controls.end() && found->literal == literal && found->control_type == control_type) {
        return &*found;
    }
    // The report's order is literal then type; fall back to a plain search
    // should a report ever arrive in another order.
    for (const scan::ControlEntry& entry : report.controls) {
        if (entry.literal == literal && entry.control_type == control_type) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

// The view returned points into the constant table and stays valid for the whole run.
std::string_view export_format_extension(std::string_view format) {
    for (const auto& [key, extension] : FORMAT_EXTENSIONS) {
        if (key == format) {
            return extension;
        }
    }
    throw std::invalid_argument("unknown export format: " + std::string(format));
}

std::string normalize_export_path_extension(std::string_view path_text, std::string_view format) {
    const std::string_view wanted = export_format_extension(format);
    if (ends_with_ignoring_case(path_text, wanted)) {
        return std::string(path_text);
    }
    // Swaps a known extension of another format instead of stacking a second one. For "tsv",
    // "list.TXT" becomes "list.tsv", while "list.csv" has no known extension and becomes
    // "list.csv.tsv".
    for (const auto& [key, extension] : FORMAT_EXTENSIONS) {
        if (ends_with_ignoring_case(path_text, extension)) {
            return std::string(path_text.substr(0, path_text.size() - extension.size())) + std::string(wanted);
        }
    }
    return std::string(path_text) + std::string(wanted);
}

std::string path_with_extension(std::string_view path_text, std::string_view lower_extension) {
    if (ends_with_ignoring_case(path_text, lower_extension)) {
        return std::string(path_text);
    }
    return std::string(path_text) + std::string(lower_extension);
}

std::string control_type_export_label(std::string_view control_type) {
    if (control_type == scan::BONE_TYPE) {
        return "BONE";
    }
    if (control_type == scan::FLEX_TYPE) {
        return "FLEX";
    }
    return common::to_upper(control_type);
}

std::string format_master_group_path(const scan::GroupPath& group_path) {
    return common::master_group_path_text(group_path);
}

std::string format_master_group_paths_field(std::span<const scan::GroupPath> group_paths) {
    std::string field;
    for (std::size_t i = 0; i < group_paths.size(); ++i) {
        if (i > 0) {
            field += "; ";
        }
        field += format_master_group_path(group_paths[i]);
    }
    return field;
}

// Joins the ancestors in the order given and ends with the control itself: ancestors a and b with
// literal c give "a > b > c". Without ancestors the result is just the literal.
std::string format_bone_hierarchy(std::span<const std::string_view> ancestors, std::string_view literal) {
    std::string text;
    for (const std::string_view ancestor : ancestors) {
        text += ancestor;
        text += " > ";
    }
    text += literal;
    return text;
}

std::string format_direct_children(std::span<const std::string_view> children) {
    std::string text;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i > 0) {
            text += "; ";
        }
        text += children[i];
    }
    return text;
}

// The symbol takes precedence over the raw number. "2WAY" gives "2-Way", a symbol outside the
// table is shown as it is, a raw 7 without a symbol gives "Unknown (7)", and neither gives an
// empty field.
std::string format_flex_remap(std::optional<std::string_view> symbol, std::optional<int> raw) {
    if (symbol) {
        for (const auto& [known, label] : REMAP_LABELS) {
            if (known == *symbol) {
                return std::string(label);
            }
        }
        return std::string(*symbol);
    }
    if (raw) {
        return "Unknown (" + std::to_string(*raw) + ")";
    }
    return {};
}

// Walks the roles, not the references, so the output order is fixed whatever the input order.
// References (right, r) and (left, l) give "Left: l; Right: r". A role outside the table is left
// out.
std::string format_flex_controller_refs(std::span<const std::pair<std::string_view, std::string_view>> refs) {
    std::string text;
    for (const auto& [role, label] : ROLE_LABELS) {
        for (const auto& [ref_role, controller] : refs) {
            if (ref_role == role) {
                if (!text.empty()) {
                    text += "; ";
                }
                text += std::string(label) + ": " + std::string(controller);
                // Stops at the first reference with this role, so a repeated role is printed once.
                break;
            }
        }
    }
    return text;
}

// No rows give no lines at all, not a summary of zeros. Rows are split by type and keep their
// given order within each section; the total adds up the bone and flex rows.
std::vector<std::string> control_rows_to_txt_lines(const std::vector<ControlRow>& rows) {
    if (rows.empty()) {
        return {};
    }
    std::vector<std::string_view> bones;
    std::vector<std::string_view> flexes;
    for (const ControlRow& row : rows) {
        if (row.control_type == scan::BONE_TYPE) {
            bones.push_back(row.literal);
        } else if (row.control_type == scan::FLEX_TYPE) {
            flexes.push_back(row.literal);
        }
    }
    const auto bone_count = static_cast<std::int64_t>(bones.size());
    const auto flex_count = static_cast<std::int64_t>(flexes.size());
    std::vector<std::string> lines = {
        "SCAN RESULTS",
        "============",
        "Bones: " + common::grouped(bone_count),
        "Flex Controls: " + common::grouped(flex_count),
        "Total: " + common::grouped(bone_count + flex_count),
        "",
    };
    add_section(lines, "BONES", "BONE", bones);
    add_section(lines, "FLEX CONTROLS", "FLEX", flexes);
    // Drops the blank line that closes the last section, or the one after the totals when neither
    // section was written, so the text does not end in an empty line.
    if (lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

// Starts with the header line even when there are no rows. Its three columns must keep the order
// of the fields array below.
std::vector<std::string> control_rows_to_tsv_lines(const std::vector<ControlRow>& rows) {
    std::vector<std::string> lines = {"Control Name\tType\tMaster Group"};
    lines.reserve(rows.size() + 1);
    for (const ControlRow& row : rows) {
        const std::array<std::string, 3> fields = {std::string(row.literal),
                                                   control_type_export_label(row.control_type),
                                                   format_master_group_paths_field(row.master_exact_group_paths)};
        lines.push_back(tsv_line(fields));
    }
    return lines;
}

bool current_results_uses_tsv(const fs::path& path) {
    return ends_with_ignoring_case(common::path_text(path.filename()), ".tsv");
}

std::string current_results_file_text(const std::vector<ControlRow>& rows, bool tsv, common::Platform platform) {
    const std::vector<std::string> lines = tsv ? control_rows_to_tsv_lines(rows) : control_rows_to_txt_lines(rows);
    const std::string_view line_end = platform == common::Platform::windows ? "\r\n" : "\n";
    std::string text;
    for (const std::string& line : lines) {
        // Line feeds inside a field are converted as well, so on Windows a quoted field with a
        // line break uses the same "\r\n" as the row ends.
        for (const char c : line) {
            if (c == '\n') {
                text += line_end;
            } else {
                text += c;
            }
        }
        text += line_end;
    }
    return text;
}

void write_current_results(const std::vector<ControlRow>& rows, const fs::path& path, common::Platform platform) {
    // The complete text is built before the file is touched, so a failure while formatting leaves
    // the target alone.
    const std::string text = current_results_file_text(rows, current_results_uses_tsv(path), platform);
    common::write_file_bytes(path, text);
}

void iter_full_scan_data_rows(const scan::ScanReport& report, const FullScanDataRowSink& sink) {
    // One array is reused for every row. The sink gets a reference that the next row overwrites,
    // so a sink that keeps data must copy it. The indices follow FULL_SCAN_DATA_HEADER.
    std::array<std::string, 12> row;
    for (const scan::ScannedModel& model : report.models) {
        const std::string model_name = common::path_text(model.path.filename());
        const std::string model_path = common::path_text(model.path);
        const std::string version = model.mdl_version ? std::to_string(*model.mdl_version) : std::string();
        for (const scan::ControlOccurrence detail : model.control_details()) {
            const bool bone = detail.is_bone();
            // Anything that is not a bone is treated as a flex, so each row fills either columns 5
            // to 7 or columns 8 to 10 and sets the others to empty, clearing the previous row's
            // text.
            const bool flex = !bone;
            row[0] = model_name;
            row[1] = model_path;
            row[2] = version;
            row[3] = detail.literal();
            row[4] = control_type_export_label(detail.control_type());
            row[5] = bone ? std::string(detail.parent_bone().value_or("")) : std::string();
            row[6] = bone ? format_bone_hierarchy(scan::bone_ancestors(detail), detail.literal()) : std::string();
            row[7] = bone ? format_direct_children(detail.direct_children()) : std::string();
            row[8] = flex ? std::string(detail.stereo().value_or(false) ? "Stereo" : "Mono") : std::string();
            row[9] = flex ? format_flex_remap(detail.flex_remap_symbol(), detail.flex_remap_raw()) : std::string();
            row[10] = flex ? format_flex_controller_refs(detail.flex_controller_refs()) : std::string();
            const scan::ControlEntry* entry = find_entry(report, detail.literal(), detail.control_type());
            // The group column is filled for exact matches only; a case-only match leaves it
            // empty.
            row[11] = entry != nullptr && entry->master_match == scan::MASTER_MATCH_EXACT
                          ? format_master_group_paths_field(entry->master_group_paths)
                          : std::string();
            sink(row);
        }
    }
}

namespace {

void stream_full_scan_data_tsv(const scan::ScanReport& report, const fs::path& path) {
    // Clears any older error code, so raise_write_error does not report one left by an unrelated
    // call.
    errno = 0;
    // Binary mode keeps Windows from turning each line feed into "\r\n".
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        raise_write_error(path);
    }
    const std::array<std::string, 12> header = {
        std::string(FULL_SCAN_DATA_HEADER[0]),  std::string(FULL_SCAN_DATA_HEADER[1]),
        std::string(FULL_SCAN_DATA_HEADER[2]),  std::string(FULL_SCAN_DATA_HEADER[3]),
        std::string(FULL_SCAN_DATA_HEADER[4]),  std::string(FULL_SCAN_DATA_HEADER[5]),
        std::string(FULL_SCAN_DATA_HEADER[6]),  std::string(FULL_SCAN_DATA_HEADER[7]),
        std::string(FULL_SCAN_DATA_HEADER[8]),  std::string(FULL_SCAN_DATA_HEADER[9]),
        std::string(FULL_SCAN_DATA_HEADER[10]), std::string(FULL_SCAN_DATA_HEADER[11]),
    };
    out << tsv_line(header) << '\n';
    iter_full_scan_data_rows(report, [&](const std::array<std::string, 12>& row) {
        out << tsv_line(row) << '\n';
        // Checked after each row, so a full disk ends the export early instead of formatting the
        // remaining models for nothing.
        if (!out) {
            raise_write_error(path);
        }
    });
    // Closing flushes the buffer, so the last write errors can show up only here. It also makes
    // sure the file is complete before control returns to replace_file.
    out.close();
    if (!out) {
        raise_write_error(path);
    }
}

}  // namespace

void write_full_scan_data_tsv(const scan::ScanReport& report, const fs::path& path) {
    // The stream writes to the path that replace_file hands over, so an error raised while
    // streaming names that path and not the final one.
    common::replace_file(path, [&report](const fs::path& staging) { stream_full_scan_data_tsv(report, staging); });
}

}  // namespace korvel::presentation

/*
 * Turns finished check results into a sentence per problem, a one-line summary, a JSON document
 * and a TSV table. The problem's kind steers the wording, the JSON keys and the TSV cells, because
 * each kind fills its own set of fields. The TSV rows reuse the sentences, and the JSON document
 * reuses the per-problem objects and the same counts that the summary line is given. Nothing is
 * kept between calls, and the disk is touched only when the TSV file is written.
 */
#include "presentation/health_text.h"

#include "common/path_text.h"
#include "common/text_file.h"
#include "common/text_forms.h"

namespace korvel::presentation {

namespace fs = std::filesystem;
using health::Problem;
using health::ProblemKind;

namespace {

// What a problem is about: the file, material or model it names.
std::string subject(const Problem& problem, const fs::path& model) {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. The kinds that are about a plain file break out and share the return
    // below the switch.
    switch (problem.kind) {
        // This kind takes its subject from the model path passed in; the other kinds take theirs
        // from the problem itself.
        case ProblemKind::size_mismatch:
            return common::path_text(model.filename());
        case ProblemKind::material_missing:
            return problem.material;
        case ProblemKind::texture_missing:
            return problem.texture;
        case ProblemKind::material_include_missing:
            return problem.include;
        case ProblemKind::include_missing:
            return problem.model;
        case ProblemKind::companion_missing:
        case ProblemKind::companion_checksum_mismatch:
        case ProblemKind::companion_unreadable:
        case ProblemKind::content_unreadable:
            break;
    }
    return problem.file;
}

// Tells which kinds carry expected and found values. It must agree with the cases of
// describe_problem and problem_json that read those two fields; for the other kinds the TSV leaves
// both cells empty, so a default value is not mistaken for a measured one.
bool has_numbers(const Problem& problem) {
    return problem.kind == ProblemKind::size_mismatch || problem.kind == ProblemKind::companion_checksum_mismatch;
}

}  // namespace

std::string describe_problem(const Problem& problem, const fs::path& model) {
    switch (problem.kind) {
        case ProblemKind::size_mismatch:
            // The hint about a short copy depends on the direction of the mismatch: 900 bytes
            // found against 1200 expected gets it, 1500 found does not.
            return subject(problem, model) + " is " + common::grouped(problem.found) +
                   " bytes long where its header says " + common::grouped(problem.expected) +
                   (problem.found < problem.expected ? " (a copy cut short?)" : "");
        case ProblemKind::companion_missing:
            return problem.file + " is missing beside the model";
        case ProblemKind::companion_checksum_mismatch:
            // Checksums are identifiers rather than amounts, so they are written as plain digits
            // and not grouped like the byte counts above.
            return problem.file + " has checksum " + std::to_string(problem.found) + " where the model has " +
                   std::to_string(problem.expected) + " (built for another compile)";
        case ProblemKind::companion_unreadable:
            return problem.file + " cannot be read: " + problem.reason;
        case ProblemKind::material_missing:
            return "material " + problem.material + " is not in any content folder (tried " +
                   common::join(problem.tried, ", ") + ")";
        case ProblemKind::texture_missing:
            return problem.material + " uses " + problem.texture + " as its " + problem.parameter +
                   ", which is not in any content folder";
        case ProblemKind::material_include_missing:
            return problem.material + " includes " + problem.include + ", which is not in any content folder";
        case ProblemKind::include_missing:
            return "included model " + problem.model + " is not in any content folder";
        case ProblemKind::content_unreadable:
            return problem.file + " cannot be read: " + problem.reason;
    }
    // Reached only by a value that matches no enumerator.
    return {};
}

CheckSummary summarize_checks(const std::vector<health::ModelCheck>& checks) {
    CheckSummary summary;
    for (const health::ModelCheck& check : checks) {
        ++summary.models;
        // This test and the one for problems are independent, so a model that was not checked
        // still adds any problems it carries. Three checks, one of them unchecked and without
        // problems, one with two problems and one with none, give models 3, not_checked 1,
        // with_problems 1 and problems 2.
        if (!check.checked) {
            ++summary.not_checked;
        }
        if (!check.problems.empty()) {
            ++summary.with_problems;
            summary.problems += static_cast<std::int64_t>(check.problems.size());
        }
    }
    return summary;
}

std::string format_check_summary(const CheckSummary& summary) {
    // Only exactly 1 takes the singular, so zero reads "0 problems".
    const auto count = [](std::int64_t n, std::string_view one, std::string_view many) {
        return common::grouped(n) + " " + std::string(n == 1 ? one : many);
    };
    // summary.models includes the unchecked ones, so they are subtracted first: 123 models with 3
    // not checked read "Checked 120 models (3 not checked)".
    return "Checked " + count(summary.models - summary.not_checked, "model", "models") + " (" +
           common::grouped(summary.not_checked) + " not checked): " + common::grouped(summary.with_problems) +
           " with problems, " + count(summary.problems, "problem", "problems") + ".";
}

std::string format_content_roots(const std::vector<content::RootListing>& roots) {
    if (roots.empty()) {
        return {};
    }
    std::string text = "Content searched:\n";
    for (const content::RootListing& root : roots) {
        const std::string kind = root.kind == content::RootKind::vpk ? "VPK" : "folder";
        text += "  " + root.path + " (" + kind + ", ";
        // A missing root says so instead of giving a count, which keeps it apart from a root that
        // exists but holds 0 files.
        if (root.missing) {
            text += "missing";
        } else {
            text += common::grouped(static_cast<std::int64_t>(root.files)) + (root.files == 1 ? " file" : " files");
        }
        text += ")\n";
    }
    // The extra line feed leaves a blank line between this block and whatever is printed after it.
    return text + "\n";
}

common::Json problem_json(const Problem& problem) {
    common::Json json = common::Json::object();
    // Readers should look at "kind" first: it decides which of the other keys are present, and
    // keys that do not apply are left out rather than written empty.
    json.set("kind", health::problem_kind_text(problem.kind));
    switch (problem.kind) {
        case ProblemKind::size_mismatch:
            json.set("expected", problem.expected);
            json.set("found", problem.found);
            break;
        case ProblemKind::companion_checksum_mismatch:
            json.set("file", problem.file);
            json.set("expected", problem.expected);
            json.set("found", problem.found);
            break;
        case ProblemKind::companion_missing:
            json.set("file", problem.file);
            break;
        case ProblemKind::companion_unreadable:
        case ProblemKind::content_unreadable:
            json.set("file", problem.file);
            json.set("reason", problem.reason);
            break;
        // The braces are required: without them the later case labels would jump past the
        // initialization of `tried`, which C++ does not allow.
        case ProblemKind::material_missing: {
            json.set("material", problem.material);
            common::Json tried = common::Json::array();
            for (const std::string& candidate : problem.tried) {
                tried.push(candidate);
            }
            json.set("tried", std::move(tried));
            break;
        }
        case ProblemKind::texture_missing:
            json.set("material", problem.material);
            json.set("parameter", problem.parameter);
            json.set("texture", problem.texture);
            break;
        case ProblemKind::material_include_missing:
            json.set("material", problem.material);
            json.set("include", problem.include);
            break;
        case ProblemKind::include_missing:
            json.set("model", problem.model);
            break;
    }
    return json;
}

common::Json check_json(const std::vector<content::RootListing>& roots, const std::vector<health::ModelCheck>& checks) {
    common::Json content = common::Json::array();
    for (const content::RootListing& root : roots) {
        common::Json entry = common::Json::object();
        entry.set("path", root.path);
        entry.set("kind", content::root_kind_text(root.kind));
        entry.set("files", root.files);
        entry.set("missing", root.missing);
        // Unlike the four keys above, "problem" appears only when the root has one.
        if (!root.problem.empty()) {
            entry.set("problem", root.problem);
        }
        content.push(std::move(entry));
    }
    common::Json damaged = common::Json::array();
    // The damaged content files are collected from the model checks, not from the roots listed
    // above.
    for (const content::ContentProblem& problem : health::content_problems(checks)) {
        common::Json entry = common::Json::object();
        entry.set("path", problem.path);
        entry.set("reason", problem.reason);
        damaged.push(std::move(entry));
    }
    common::Json models = common::Json::array();
    for (const health::ModelCheck& check : checks) {
        common::Json model = common::Json::object();
        model.set("path", common::path_text(check.path));
        model.set("checked", check.checked);
        // The key is set even without a game folder; it then holds a default-constructed value.
        model.set("game_folder",
                  check.game_folder ? common::Json(common::path_text(*check.game_folder)) : common::Json());
        common::Json problems = common::Json::array();
        for (const Problem& problem : check.problems) {
            problems.push(problem_json(problem));
        }
        model.set("problems", std::move(problems));
        models.push(std::move(model));
    }
    // Counting through summarize_checks keeps these numbers equal to those of the text summary;
    // "checked" is derived by the same subtraction.
    const CheckSummary counts = summarize_checks(checks);
    common::Json summary = common::Json::object();
    summary.set("models", counts.models);
    summary.set("checked", counts.models - counts.not_checked);
    summary.set("not_checked", counts.not_checked);
    summary.set("models_with_problems", counts.with_problems);
    summary.set("problems", counts.problems);
    common::Json document = common::Json::object();
    document.set("content", std::move(content));
    document.set("content_problems", std::move(damaged));
    document.set("models", std::move(models));
    document.set("summary", std::move(summary));
    return document;
}

std::vector<std::string> problems_tsv_lines(const std::vector<health::ModelCheck>& checks) {
    // The heading goes in first, so a run without problems still yields one line.
    std::vector<std::string> lines{std::string(PROBLEMS_TSV_HEADER)};
    for (const health::ModelCheck& check : checks) {
        for (const Problem& problem : check.problems) {
            const bool numbers = has_numbers(problem);
            // The cells must stay in the column order of PROBLEMS_TSV_HEADER, with expected before
            // found. A model with three problems gives three rows that repeat its path.
            lines.push_back(common::tsv_row(
                {common::path_text(check.path), std::string(health::problem_kind_text(problem.kind)),
                 subject(problem, check.path), numbers ? std::to_string(problem.expected) : std::string(),
                 numbers ? std::to_string(problem.found) : std::string(), describe_problem(problem, check.path)}));
        }
    }
    return lines;
}

void write_problems_tsv(const std::vector<health::ModelCheck>& checks, const fs::path& path) {
    std::string text;
    // The lines carry no line ends, so each gets one here, the last included. The whole text is
    // built before the single write.
    for (const std::string& line : problems_tsv_lines(checks)) {
        text += line;
        text += '\n';
    }
    common::write_file_bytes(path, text);
}

}  // namespace korvel::presentation

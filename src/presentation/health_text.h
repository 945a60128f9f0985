#pragma once
// The health check's results as people and programs read them: each problem
// in words a modder reads, the summary, the JSON document and the Problems
// TSV file.

#include "common/json.h"
#include "content/library.h"
#include "health/problems.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvel::presentation {

// The problem as one sentence, such as "scout.dx90.vtx has checksum 12
// where the model has 34"; `model` is the model the problem belongs to.
[[nodiscard]] std::string describe_problem(const health::Problem& problem, const std::filesystem::path& model);

struct CheckSummary {
    std::int64_t models = 0;
    std::int64_t not_checked = 0;
    std::int64_t with_problems = 0;
    std::int64_t problems = 0;
};

[[nodiscard]] CheckSummary summarize_checks(const std::vector<health::ModelCheck>& checks);
// "Checked 120 models (3 not checked): 5 with problems, 17 problems."
[[nodiscard]] std::string format_check_summary(const CheckSummary& summary);
// The content the models were checked against, before the models: a heading
// and one line per root with its path and kind, and its number of files or
// that it is missing. Empty when no root was searched.
[[nodiscard]] std::string format_content_roots(const std::vector<content::RootListing>& roots);

// The whole check: content roots, the damaged gameinfo.txt and VPK files
// among them, every model with its problems, summary.
[[nodiscard]] common::Json check_json(const std::vector<content::RootListing>& roots,
                                      const std::vector<health::ModelCheck>& checks);
[[nodiscard]] common::Json problem_json(const health::Problem& problem);

// The Problems TSV: a header, then one line per problem, no line ends.
inline constexpr std::string_view PROBLEMS_TSV_HEADER = "Model Path\tProblem\tSubject\tExpected\tFound\tDescription";
[[nodiscard]] std::vector<std::string> problems_tsv_lines(const std::vector<health::ModelCheck>& checks);
// Writes it through a staging file (line feeds on every platform).
void write_problems_tsv(const std::vector<health::ModelCheck>& checks, const std::filesystem::path& path);

}  // namespace korvel::presentation

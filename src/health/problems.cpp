/*
 * Names the problem kinds for output and merges what many model checks share into run-wide lists.
 * Both list functions walk the checks in order and skip those without content. They compare
 * content by pointer, which works because models of a folder share one ModelContent.
 */
#include "health/problems.h"

#include <algorithm>

namespace korvel::health {

std::string_view problem_kind_text(ProblemKind kind) {
    switch (kind) {
        case ProblemKind::companion_missing:
            return "companion_missing";
        case ProblemKind::companion_checksum_mismatch:
            return "companion_checksum_mismatch";
        case ProblemKind::companion_unreadable:
            return "companion_unreadable";
        case ProblemKind::material_missing:
            return "material_missing";
        case ProblemKind::texture_missing:
            return "texture_missing";
        case ProblemKind::material_include_missing:
            return "material_include_missing";
        case ProblemKind::include_missing:
            return "include_missing";
        case ProblemKind::content_unreadable:
            return "content_unreadable";
        // Leaves the switch for the return below, so that every path returns a string. With no
        // default case, compilers can warn when a new kind is not handled.
        case ProblemKind::size_mismatch:
            break;
    }
    return "size_mismatch";
}

std::vector<content::RootListing> roots_searched(const std::vector<ModelCheck>& checks) {
    std::vector<const content::ModelContent*> contents;
    for (const ModelCheck& check : checks) {
        // Drops only neighbouring repeats: contents A, A, B, A are passed on as A, B, A.
        if (check.content && (contents.empty() || contents.back() != check.content.get())) {
            contents.push_back(check.content.get());
        }
    }
    return content::list_roots(contents);
}

std::vector<content::ContentProblem> content_problems(const std::vector<ModelCheck>& checks) {
    std::vector<content::ContentProblem> problems;
    const content::ModelContent* previous = nullptr;
    for (const ModelCheck& check : checks) {
        if (!check.content || check.content.get() == previous) {
            continue;
        }
        previous = check.content.get();
        for (const content::ContentProblem& problem : check.content->problems) {
            // Different contents can report the same damaged file, so the path decides, and the
            // first problem met for a path is the one kept.
            const bool seen = std::any_of(problems.begin(), problems.end(), [&](const content::ContentProblem& kept) {
                return kept.path == problem.path;
            });
            if (!seen) {
                problems.push_back(problem);
            }
        }
    }
    return problems;
}

}  // namespace korvel::health

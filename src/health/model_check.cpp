/*
 * Judges one model and gathers what is wrong with it into a ModelCheck. check_model is the entry:
 * it turns away headers that is_checkable refuses, compares the size, runs the companion check,
 * and then, given a library, looks up materials and included models in the content roots that the
 * library returns for the model's path. The helpers append to the same problem list, so its order
 * is the order of the calls. A file counts as present when first_holding finds a root for its
 * path.
 */
#include "health/model_check.h"

#include "content/paths.h"
#include "mdl/included_models.h"
#include "mdl/surface_metadata.h"

#include <algorithm>
#include <string>
#include <utility>

namespace korvel::health {

namespace {

void check_size(const mdl::ModelFile& model, std::vector<Problem>& problems) {
    // A header that gives no length is compared as 0, so any file with bytes in it is then a
    // mismatch.
    const std::int64_t reported = model.header.header_reported_length.value_or(0);
    const std::int64_t size = model.file_size();
    if (reported != size) {
        Problem problem;
        problem.kind = ProblemKind::size_mismatch;
        problem.expected = reported;
        problem.found = size;
        problems.push_back(std::move(problem));
    }
}

// The VMT paths a texture name may be found at, in search-path order.
std::vector<std::string> material_candidates(const std::string& name, const std::vector<std::string>& search_paths) {
    std::vector<std::string> candidates;
    // The bare name is a candidate only when the model lists no search paths.
    if (search_paths.empty()) {
        candidates.push_back(content::material_file(name));
    }
    // Order matters, since check_materials takes the first candidate that a root holds. Folders
    // "a" and "b" with the name "c" give the files for "a/c" and then "b/c".
    for (const std::string& folder : search_paths) {
        candidates.push_back(content::material_file(folder + "/" + name));
    }
    return candidates;
}

Problem unreadable_content(std::string file, std::string reason) {
    Problem problem;
    problem.kind = ProblemKind::content_unreadable;
    problem.file = std::move(file);
    problem.reason = std::move(reason);
    return problem;
}

// The problems of a found material: textures and an included material that
// no root holds.
void check_material(const content::ModelContent& roots, const std::string& path, const content::Material& material,
                    std::vector<Problem>& problems) {
    // A material with a problem gets that one report, and its textures and include are not looked
    // at.
    if (!material.problem.empty()) {
        problems.push_back(unreadable_content(path, material.problem));
        return;
    }
    for (const content::TextureParameter& parameter : material.textures) {
        const auto texture = content::texture_file(parameter.value);
        // A parameter for which texture_file returns nothing is passed over, not reported.
        if (texture && content::first_holding(roots, *texture) == nullptr) {
            Problem problem;
            problem.kind = ProblemKind::texture_missing;
            problem.material = path;
            problem.parameter = parameter.parameter;
            problem.texture = *texture;
            problems.push_back(std::move(problem));
        }
    }
    // The include is only looked up, not opened. The lookup uses the normalised path, while the
    // problem keeps the text as the material has it.
    if (material.shader == "patch" && material.include &&
        content::first_holding(roots, content::normalise_path(*material.include)) == nullptr) {
        Problem problem;
        problem.kind = ProblemKind::material_include_missing;
        problem.material = path;
        problem.include = *material.include;
        problems.push_back(std::move(problem));
    }
}

void check_materials(const mdl::ModelFile& model, const content::ModelContent& roots, content::ContentLibrary& library,
                     std::vector<Problem>& problems) {
    const mdl::MaterialNames names = mdl::read_material_names(model);
    std::vector<std::string> seen;
    for (const std::string& name : names.textures) {
        // Names are compared exactly, so two spellings that differ in case are looked up
        // separately.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
            continue;  // a texture named twice is looked up once
        }
        seen.push_back(name);
        std::vector<std::string> candidates = material_candidates(name, names.search_paths);
        // Search paths take precedence over roots: an earlier candidate held only by the last root
        // still beats a later candidate held by the first.
        const auto found = std::find_if(candidates.begin(), candidates.end(), [&](const std::string& candidate) {
            return content::first_holding(roots, candidate) != nullptr;
        });
        if (found == candidates.end()) {
            Problem problem;
            problem.kind = ProblemKind::material_missing;
            problem.material = name;
            // Moving the candidates leaves `found` unusable, so the `continue` below must stay
            // ahead of the code that dereferences it.
            problem.tried = std::move(candidates);
            problems.push_back(std::move(problem));
            continue;
        }
        // Not null here, because the search above stopped on this candidate by the same test.
        const content::ContentRoot& root = *content::first_holding(roots, *found);
        if (const auto material = library.material(root, *found)) {
            check_material(roots, *found, *material, problems);
        }
    }
}

void check_includes(const mdl::ModelFile& model, const content::ModelContent& roots, std::vector<Problem>& problems) {
    // Included models are looked up by path but not checked themselves, so nothing recurses. The
    // name is moved into the problem only after its lookup.
    for (std::string& name : mdl::read_included_models(model)) {
        if (content::first_holding(roots, content::normalise_path(name)) == nullptr) {
            Problem problem;
            problem.kind = ProblemKind::include_missing;
            problem.model = std::move(name);
            problems.push_back(std::move(problem));
        }
    }
}

}  // namespace

bool is_checkable(const mdl::MdlHeaderInfo& header) {
    return header.ok() && header.version && mdl::AUDIT_SUPPORTED_MDL_VERSIONS.contains(*header.version);
}

ModelCheck check_model(const mdl::ModelFile& model, const ModelFolder& folder, content::ContentLibrary* library) {
    ModelCheck check;
    check.path = model.header.path;
    // The caller gets the path with `checked` still false, which tells an unchecked model from one
    // with no problems.
    if (!is_checkable(model.header)) {
        return check;
    }
    check.checked = true;
    check_size(model, check.problems);
    check_companions(model, folder, check.problems);
    if (library == nullptr) {
        return check;
    }
    const std::shared_ptr<const content::ModelContent> roots = library->content_for(model.header.path);
    check.game_folder = roots->game_folder;
    // A damaged gameinfo.txt or VPK is the run's problem, listed once with
    // the content roots, not once for every model that searches it.
    check.content = roots;
    check_materials(model, *roots, *library, check.problems);
    check_includes(model, *roots, check.problems);
    return check;
}

}  // namespace korvel::health

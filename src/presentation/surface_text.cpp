/*
 * Writes surface metadata as indented plain text: a status line, then body groups with their
 * models and meshes, materials with search paths, and skin families. The helpers only read the
 * result and write to the stream; the one lookup is the material name a mesh takes in each skin
 * family. A record's anomalies end its own line, so write_anomalies has to run before the newline
 * is written.
 */
#include "presentation/surface_text.h"

#include "common/text_forms.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvel::presentation {

namespace {

// Only an absent name becomes a dash; a name that is present but empty is written as nothing.
std::string name_or_dash(const std::optional<std::string>& name) { return name ? *name : std::string("\u2014"); }

// Zero takes the plural: "0 meshes", "1 mesh", "2 meshes".
std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

void write_anomalies(std::ostream& out, const std::vector<mdl::Anomaly>& anomalies) {
    if (!anomalies.empty()) {
        out << "  [" << common::join(mdl::anomaly_texts(anomalies), ", ") << ']';
    }
}

// The counts are the record's own fields while the lines below follow the mesh list, so the two
// need not agree.
void write_model(std::ostream& out, const mdl::ModelRecord& model) {
    out << "      " << model.model_index << "  " << name_or_dash(model.name) << "  "
        << counted(model.num_vertices_declared, "vertex", "vertices") << ", "
        << counted(model.num_meshes, "mesh", "meshes");
    write_anomalies(out, model.anomalies);
    out << '\n';
    for (const auto& mesh : model.meshes) {
        // The raw index is followed by the name it has under the default skin; write_skins gives
        // the names for each family.
        out << "        mesh " << mesh.mesh_index << "  material " << mesh.material_raw_index << " = "
            << name_or_dash(mesh.default_skin_material_name) << "  " << counted(mesh.num_vertices, "vertex", "vertices")
            << " from " << mesh.global_vertex_base;
        write_anomalies(out, mesh.anomalies);
        out << '\n';
    }
}

void write_bodygroups(std::ostream& out, const mdl::SurfaceMetadataResult& surface) {
    out << "  Bodygroups: " << surface.bodyparts.size() << '\n';
    for (const auto& bodypart : surface.bodyparts) {
        out << "    " << bodypart.bodypart_index << "  " << name_or_dash(bodypart.name) << "  ("
            << counted(bodypart.num_models, "model", "models") << ')';
        write_anomalies(out, bodypart.anomalies);
        out << '\n';
        for (const auto& model : bodypart.models) {
            write_model(out, model);
        }
    }
}

void write_materials(std::ostream& out, const mdl::SurfaceMetadataResult& surface) {
    out << "  Materials: " << surface.textures.size() << '\n';
    for (const auto& texture : surface.textures) {
        out << "    " << texture.index << "  " << name_or_dash(texture.name);
        write_anomalies(out, texture.anomalies);
        out << '\n';
    }
    out << "  Search paths: " << surface.texture_search_paths.size() << '\n';
    for (const auto& path : surface.texture_search_paths) {
        out << "    " << path << '\n';
    }
}

// The material indices the meshes use, ascending and without repeats.
std::vector<std::int32_t> used_materials(const mdl::SurfaceMetadataResult& surface) {
    // These are the meshes' raw indices, the form that write_skins hands to resolve_material_name.
    std::vector<std::int32_t> used;
    for (const auto& bodypart : surface.bodyparts) {
        for (const auto& model : bodypart.models) {
            for (const auto& mesh : model.meshes) {
                used.push_back(mesh.material_raw_index);
            }
        }
    }
    // std::unique drops only neighbouring repeats, so the sort must come first: 3, 0, 3, 1 becomes
    // 0, 1, 3, 3 and then 0, 1, 3.
    std::stable_sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    return used;
}

// Each skin family's texture indices, one family a line, then the names that
// the meshes' materials take in that family.
void write_skins(std::ostream& out, const mdl::SurfaceMetadataResult& surface) {
    out << "  Skins: " << counted(surface.num_skin_families, "family", "families") << " of "
        << counted(surface.num_skin_ref, "entry", "entries") << '\n';
    // The entry count is the step and the divisor below: zero would never advance and would divide
    // by zero, and a negative count would turn into a huge unsigned width. The heading is already
    // out, so the count is still reported.
    if (surface.num_skin_ref <= 0) {
        return;
    }
    const std::vector<std::int32_t> used = used_materials(surface);
    const auto width = static_cast<std::size_t>(surface.num_skin_ref);
    // The table is flat, one family after another: with a width of 3, six entries start families 0
    // and 1 at positions 0 and 3. The rows follow the table's size, not num_skin_families.
    for (std::size_t start = 0; start < surface.skin_table.size(); start += width) {
        const std::size_t family = start / width;
        std::vector<std::string> entries;
        // The second bound handles a short last row: seven entries at width 3 leave a third family
        // with a single entry.
        for (std::size_t e = start; e < start + width && e < surface.skin_table.size(); ++e) {
            entries.push_back(std::to_string(surface.skin_table[e]));
        }
        out << "    " << family << "  " << common::join(entries, " ") << '\n';
        std::vector<std::string> names;
        // The order of materials is the same in each family, so names at the same place in two
        // lines belong to the same raw index.
        for (const std::int32_t material : used) {
            names.push_back(
                name_or_dash(mdl::resolve_material_name(surface, material, static_cast<std::int64_t>(family))));
        }
        // Without meshes there are no names, and the line is left out.
        if (!names.empty()) {
            out << "       meshes draw with: " << common::join(names, ", ") << '\n';
        }
    }
}

}  // namespace

void write_surface_text(std::ostream& out, const mdl::SurfaceMetadataResult& surface) {
    out << "\nSurface metadata: " << mdl::status_text(surface.status) << " (" << surface.message << ")\n";
    if (!surface.anomalies.empty()) {
        out << "  Anomalies: " << common::join(mdl::anomaly_texts(surface.anomalies), ", ") << '\n';
    }
    // Both conditions are needed to stop here: a failed result that still holds textures is
    // printed with whatever it has. Status, message and anomalies are written before this, so a
    // failure is explained either way.
    if (!surface.ok() && surface.textures.empty()) {
        return;
    }
    write_bodygroups(out, surface);
    write_materials(out, surface);
    write_skins(out, surface);
}

}  // namespace korvel::presentation

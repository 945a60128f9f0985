/*
 * Converts a surface-metadata result into a single JSON tree. The to_json overloads follow the
 * nesting of the records: the result calls the bodypart overload, which calls the one for models,
 * which calls the one for meshes. Each level fills its child array first and then moves it into
 * its own object. The overloads are defined from the innermost outwards because each must be
 * declared before the next one calls it.
 */
#include "cli/surface_json.h"

#include "cli/model_json.h"

namespace korvel::cli {

using common::Json;

namespace {

// The raw name is passed through hex_json and written beside the optional name, so the stored
// bytes remain visible even when there is no name.
Json to_json(const mdl::TextureRecord& texture) {
    Json out = Json::object();
    out.set("index", texture.index);
    out.set("raw_name", hex_json(texture.raw_name));
    out.set("name", Json::optional(texture.name));
    out.set("anomalies", text_list_json(texture.anomalies));
    return out;
}

// The bodypart and model indexes are repeated in each mesh, so a mesh object can be placed without
// looking at its parents.
Json to_json(const mdl::MeshRecord& mesh) {
    Json out = Json::object();
    out.set("bodypart_index", mesh.bodypart_index);
    out.set("model_index", mesh.model_index);
    out.set("mesh_index", mesh.mesh_index);
    out.set("material_raw_index", mesh.material_raw_index);
    out.set("num_vertices", mesh.num_vertices);
    out.set("vertex_offset", mesh.vertex_offset);
    out.set("global_vertex_base", mesh.global_vertex_base);
    out.set("default_skin_material_name", Json::optional(mesh.default_skin_material_name));
    out.set("anomalies", text_list_json(mesh.anomalies));
    return out;
}

// num_meshes is the record's own number, not the length of the array. A record with num_meshes 5
// and three meshes is written with both facts intact.
Json to_json(const mdl::ModelRecord& model) {
    Json meshes = Json::array();
    for (const auto& mesh : model.meshes) {
        meshes.push(to_json(mesh));
    }
    Json out = Json::object();
    out.set("bodypart_index", model.bodypart_index);
    out.set("model_index", model.model_index);
    out.set("raw_name", hex_json(model.raw_name));
    out.set("name", Json::optional(model.name));
    out.set("num_meshes", model.num_meshes);
    out.set("num_vertices_declared", model.num_vertices_declared);
    out.set("vertex_index", model.vertex_index);
    out.set("meshes", std::move(meshes));
    out.set("anomalies", text_list_json(model.anomalies));
    return out;
}

// As with the meshes of a model, num_models is copied from the record and may differ from the
// number of models listed.
Json to_json(const mdl::BodypartRecord& bodypart) {
    Json models = Json::array();
    for (const auto& model : bodypart.models) {
        models.push(to_json(model));
    }
    Json out = Json::object();
    out.set("bodypart_index", bodypart.bodypart_index);
    out.set("raw_name", hex_json(bodypart.raw_name));
    out.set("name", Json::optional(bodypart.name));
    out.set("num_models", bodypart.num_models);
    out.set("models", std::move(models));
    out.set("anomalies", text_list_json(bodypart.anomalies));
    return out;
}

}  // namespace

// Nothing here branches on the status: a failed result has the same keys as a good one, with empty
// arrays where its lists are empty.
Json to_json(const mdl::SurfaceMetadataResult& surface) {
    Json bodyparts = Json::array();
    for (const auto& bodypart : surface.bodyparts) {
        bodyparts.push(to_json(bodypart));
    }
    Json textures = Json::array();
    for (const auto& texture : surface.textures) {
        textures.push(to_json(texture));
    }
    // The table is written as one flat list in stored order, with num_skin_ref and
    // num_skin_families beside it. Widening to int keeps the sign, so -1 stays -1.
    Json skin_table = Json::array();
    for (const std::int16_t entry : surface.skin_table) {
        skin_table.push(static_cast<int>(entry));
    }
    Json out = Json::object();
    out.set("path", path_json(surface.path));
    out.set("status", surface.status);
    out.set("message", surface.message);
    out.set("model_name", Json::optional(surface.model_name));
    out.set("version", Json::optional(surface.version));
    out.set("bodyparts", std::move(bodyparts));
    out.set("textures", std::move(textures));
    out.set("texture_search_paths", text_list_json(surface.texture_search_paths));
    out.set("num_skin_ref", surface.num_skin_ref);
    out.set("num_skin_families", surface.num_skin_families);
    out.set("skin_table", std::move(skin_table));
    out.set("anomalies", text_list_json(surface.anomalies));
    // Computed by the result's ok() method at this point.
    out.set("ok", surface.ok());
    return out;
}

}  // namespace korvel::cli

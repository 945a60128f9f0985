#pragma once
// What a model is drawn from: bodyparts (bodygroups) with their models and
// meshes, the texture names and search paths, and the skin-family remap
// table through which each mesh's material resolves to a texture name.
// Version 49 only. The names stay exactly as stored.

#include "common/value.h"
#include "mdl/anomaly.h"
#include "mdl/model_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::mdl {

inline constexpr ReaderStatus STATUS_TABLE_OUT_OF_BOUNDS = ReaderStatus::surface_table_out_of_bounds;

inline constexpr AnomalyKind ANOMALY_MODEL_OUT_OF_BOUNDS = AnomalyKind::model_out_of_bounds;
inline constexpr AnomalyKind ANOMALY_MESH_OUT_OF_BOUNDS = AnomalyKind::mesh_out_of_bounds;
inline constexpr AnomalyKind ANOMALY_MATERIAL_INDEX_OUT_OF_RANGE = AnomalyKind::material_index_out_of_range;
inline constexpr AnomalyKind ANOMALY_CDTEXTURE_ARRAY_OUT_OF_BOUNDS = AnomalyKind::cdtexture_array_out_of_bounds;
inline constexpr AnomalyKind ANOMALY_SKIN_TABLE_OUT_OF_BOUNDS = AnomalyKind::skin_table_out_of_bounds;
inline constexpr AnomalyKind ANOMALY_VERTEXINDEX_NOT_MULTIPLE_OF_48 = AnomalyKind::vertexindex_not_multiple_of_48;

inline constexpr std::int64_t SURFACE_HEADER_REGION = 240;
inline constexpr std::int64_t TEXTURE_STRIDE = 64;
inline constexpr std::int64_t BODYPART_STRIDE = 16;
inline constexpr std::int64_t MODEL_STRIDE = 148;
inline constexpr std::int64_t MODEL_READ_SIZE = 88;
inline constexpr std::int64_t MESH_STRIDE = 116;
inline constexpr std::int64_t MESH_READ_SIZE = 16;
inline constexpr std::int64_t VERTEX_SIZE = 48;

// Nested models and meshes are counted per bodypart and per model, so a
// damaged file can declare far more of them than it could hold. Compiled
// models stay far below this many nested entries (records and skip anomalies
// together); past it the extraction stops instead of exhausting memory.
inline constexpr std::int64_t MAX_NESTED_SURFACE_ENTRIES = 200000;

struct TextureRecord {
    std::int64_t index = 0;
    std::string raw_name;
    std::optional<std::string> name;
    std::vector<Anomaly> anomalies;
};

// The record's fields, name and value, in the order its forms write them;
// binding every member makes a member added to the record fail to build
// here until it is listed.
template <typename Visit>
void visit_fields(const TextureRecord& r, Visit&& visit) {
    const auto& [index, raw_name, name, anomalies] = r;
    visit("index", index);
    visit("raw_name", common::Bytes{raw_name});
    visit("name", name);
    visit("anomalies", anomalies);
}

struct MeshRecord {
    std::int64_t bodypart_index = 0;
    std::int64_t model_index = 0;
    std::int64_t mesh_index = 0;
    std::int32_t material_raw_index = 0;
    std::int32_t num_vertices = 0;
    std::int32_t vertex_offset = 0;
    std::int64_t global_vertex_base = 0;
    std::optional<std::string> default_skin_material_name;
    std::vector<Anomaly> anomalies;
};

template <typename Visit>
void visit_fields(const MeshRecord& r, Visit&& visit) {
    const auto& [bodypart_index, model_index, mesh_index, material_raw_index, num_vertices, vertex_offset,
                 global_vertex_base, default_skin_material_name, anomalies] = r;
    visit("bodypart_index", bodypart_index);
    visit("model_index", model_index);
    visit("mesh_index", mesh_index);
    visit("material_raw_index", material_raw_index);
    visit("num_vertices", num_vertices);
    visit("vertex_offset", vertex_offset);
    visit("global_vertex_base", global_vertex_base);
    visit("default_skin_material_name", default_skin_material_name);
    visit("anomalies", anomalies);
}

struct ModelRecord {
    std::int64_t bodypart_index = 0;
    std::int64_t model_index = 0;
    std::string raw_name;
    std::optional<std::string> name;
    std::int32_t num_meshes = 0;
    std::int32_t num_vertices_declared = 0;
    std::int32_t vertex_index = 0;
    std::vector<MeshRecord> meshes;
    std::vector<Anomaly> anomalies;
};

template <typename Visit>
void visit_fields(const ModelRecord& r, Visit&& visit) {
    const auto& [bodypart_index, model_index, raw_name, name, num_meshes, num_vertices_declared, vertex_index, meshes,
                 anomalies] = r;
    visit("bodypart_index", bodypart_index);
    visit("model_index", model_index);
    visit("raw_name", common::Bytes{raw_name});
    visit("name", name);
    visit("num_meshes", num_meshes);
    visit("num_vertices_declared", num_vertices_declared);
    visit("vertex_index", vertex_index);
    visit("meshes", meshes);
    visit("anomalies", anomalies);
}

struct BodypartRecord {
    std::int64_t bodypart_index = 0;
    std::string raw_name;
    std::optional<std::string> name;
    std::int32_t num_models = 0;
    std::vector<ModelRecord> models;
    std::vector<Anomaly> anomalies;
};

template <typename Visit>
void visit_fields(const BodypartRecord& r, Visit&& visit) {
    const auto& [bodypart_index, raw_name, name, num_models, models, anomalies] = r;
    visit("bodypart_index", bodypart_index);
    visit("raw_name", common::Bytes{raw_name});
    visit("name", name);
    visit("num_models", num_models);
    visit("models", models);
    visit("anomalies", anomalies);
}

struct SurfaceMetadataResult {
    std::filesystem::path path;
    ReaderStatus status = STATUS_UNREADABLE;
    std::string message;
    std::optional<std::string> model_name;
    std::optional<std::int32_t> version;
    std::vector<BodypartRecord> bodyparts;
    std::vector<TextureRecord> textures;
    std::vector<std::string> texture_search_paths;
    std::int64_t num_skin_ref = 0;
    std::int64_t num_skin_families = 0;
    std::vector<std::int16_t> skin_table;
    std::vector<Anomaly> anomalies;

    [[nodiscard]] bool ok() const { return status == STATUS_OK; }
};

template <typename Visit>
void visit_fields(const SurfaceMetadataResult& r, Visit&& visit) {
    const auto& [path, status, message, model_name, version, bodyparts, textures, texture_search_paths, num_skin_ref,
                 num_skin_families, skin_table, anomalies] = r;
    visit("path", path);
    visit("status", status);
    visit("message", message);
    visit("model_name", model_name);
    visit("version", version);
    visit("bodyparts", bodyparts);
    visit("textures", textures);
    visit("texture_search_paths", texture_search_paths);
    visit("num_skin_ref", num_skin_ref);
    visit("num_skin_families", num_skin_families);
    visit("skin_table", skin_table);
    visit("anomalies", anomalies);
    visit("ok", r.ok());
}

// Reads the surface metadata from the model's bytes. Bounds use the number
// of bytes held. Never throws for malformed data.
[[nodiscard]] SurfaceMetadataResult extract_surface_metadata(const ModelFile& model);
[[nodiscard]] SurfaceMetadataResult extract_surface_metadata(const std::filesystem::path& path);

// The texture names and search paths alone, for looking the model's
// materials up. Their header fields and records are the same in every
// supported version (44 to 49), so any of them is read; a field past the end
// of a short file reads as zero, and a table that does not fit gives nothing.
struct MaterialNames {
    std::vector<std::string> textures;      // each non-empty name's display text, in table order
    // In array order, an empty one included (the materials folder itself);
    // one whose offset leaves the file is dropped.
    std::vector<std::string> search_paths;
};
[[nodiscard]] MaterialNames read_material_names(const ModelFile& model);

// The texture name that a mesh's raw `material` maps to in a skin family, or
// nothing when any step of the remap leaves the tables or the texture has no
// name.
[[nodiscard]] std::optional<std::string> resolve_material_name(const SurfaceMetadataResult& result,
                                                               std::int64_t material_raw_index,
                                                               std::int64_t skin_family = 0);

}  // namespace korvel::mdl

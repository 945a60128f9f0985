/*
 * Unpacks the textures, search paths, skin table and bodypart tree of a model held in memory into
 * records. Textures and skins are read before the bodyparts, because each mesh resolves its
 * material name through them while it is being read. A texture or bodypart array that does not fit
 * gives a failing status, whereas a bad search path array or skin table only adds an anomaly. One
 * budget is shared by all nested models and meshes, and running out of it discards everything but
 * the header's details. A shorter route through the same helpers collects just texture names and
 * search paths, and reports no errors.
 */
#include "mdl/surface_metadata.h"

#include "common/unicode.h"
#include "mdl/table_status.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korvel::mdl {

namespace {

using common::ByteView;

// The nine fields lie back to back, four bytes each, from byte 204 to byte 239, which is why the
// extraction asks for at least 240 bytes.
constexpr std::int64_t NUMTEXTURES_OFFSET = 204;
constexpr std::int64_t TEXTUREINDEX_OFFSET = 208;
constexpr std::int64_t NUMCDTEXTURES_OFFSET = 212;
constexpr std::int64_t CDTEXTUREINDEX_OFFSET = 216;
constexpr std::int64_t NUMSKINREF_OFFSET = 220;
constexpr std::int64_t NUMSKINFAMILIES_OFFSET = 224;
constexpr std::int64_t SKININDEX_OFFSET = 228;
constexpr std::int64_t NUMBODYPARTS_OFFSET = 232;
constexpr std::int64_t BODYPARTINDEX_OFFSET = 236;

constexpr std::int64_t MODEL_NAME_SIZE = 64;
constexpr std::int64_t SEARCH_PATH_STRIDE = 4;
constexpr std::int64_t SKIN_ENTRY_SIZE = 2;

struct SurfaceHeader {
    std::int32_t numtextures = 0;
    std::int32_t textureindex = 0;
    std::int32_t numcdtextures = 0;
    std::int32_t cdtextureindex = 0;
    std::int32_t numskinref = 0;
    std::int32_t numskinfamilies = 0;
    std::int32_t skinindex = 0;
    std::int32_t numbodyparts = 0;
    std::int32_t bodypartindex = 0;
};

SurfaceHeader read_surface_header(const ByteView& file) {
    // The values are matched to the struct by position, so the order here has to follow the order
    // of its members.
    return SurfaceHeader{
        file.i32_or0(NUMTEXTURES_OFFSET),    file.i32_or0(TEXTUREINDEX_OFFSET), file.i32_or0(NUMCDTEXTURES_OFFSET),
        file.i32_or0(CDTEXTUREINDEX_OFFSET), file.i32_or0(NUMSKINREF_OFFSET),   file.i32_or0(NUMSKINFAMILIES_OFFSET),
        file.i32_or0(SKININDEX_OFFSET),      file.i32_or0(NUMBODYPARTS_OFFSET), file.i32_or0(BODYPARTINDEX_OFFSET)};
}

// The first count outside the sane range, named as the header spells it.
std::optional<std::string> insane_count_message(const SurfaceHeader& header) {
    // Only counts are tested here; the offsets are judged later, together with the size of the
    // table each one points to.
    const std::array<std::pair<std::string_view, std::int32_t>, 5> counts{{
        {"numtextures", header.numtextures},
        {"numcdtextures", header.numcdtextures},
        {"numskinref", header.numskinref},
        {"numskinfamilies", header.numskinfamilies},
        {"numbodyparts", header.numbodyparts},
    }};
    for (const auto& [field, count] : counts) {
        // The counts are signed in the file, so a damaged one can be negative. Zero and the limit
        // itself both pass. The limit is spelled out in the message text, which has to change
        // along with the constant.
        if (count < 0 || count > common::MAX_SANE_COUNT) {
            return std::string(field) + "=" + std::to_string(count) + " is outside the sane range [0, 100000]";
        }
    }
    return std::nullopt;
}

// Display text of a surface name: absent exactly when the raw name is empty.
std::optional<std::string> display_text(const std::string& raw) {
    if (raw.empty()) {
        return std::nullopt;
    }
    return common::decode_utf8_lossy(raw);
}

std::string array_message(std::string_view what, const common::TableBounds& bounds, std::int64_t file_size) {
    // The range is half-open: the second number is the first byte past the array, so an array that
    // ends exactly at the file size fits.
    return std::string(what) + " array [" + std::to_string(bounds.start) + ", " + std::to_string(bounds.end) +
           ") does not fit within file of size " + std::to_string(file_size);
}

// The caller must have checked the bounds first: `table` has to cover all the records, and a
// negative count would turn into a huge reservation.
std::vector<TextureRecord> read_textures(const ByteView& table, std::int64_t start, std::int32_t count,
                                         const ByteView& file) {
    std::vector<TextureRecord> textures;
    textures.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t t = start + TEXTURE_STRIDE * i;
        // A texture's name offset counts from its own record, not from the file or the table. With
        // the table at 1000, record 0 and an offset of 500 lead to a name at byte 1500.
        common::NameRead read = common::read_bounded_name(file, t + table.i32_or0(TEXTURE_STRIDE * i), file.size());
        TextureRecord texture;
        texture.index = i;
        // The display text is made before the raw bytes are moved out of `read`; the other way
        // round it would see a moved-from string.
        texture.name = display_text(read.raw);
        texture.raw_name = std::move(read.raw);
        // A texture whose name could not be read properly still gets a record, since skin entries
        // refer to textures by position and a gap would shift all later ones.
        if (read.anomaly != common::NameReadAnomaly::none) {
            texture.anomalies.push_back(name_read_anomaly(read.anomaly));
        }
        textures.push_back(std::move(texture));
    }
    return textures;
}

// Whether an empty search path is kept: the record drops it, while the
// engine searches the materials folder itself for it.
enum class EmptySearchPaths : std::uint8_t { drop, keep };

// Search paths whose offset array fits; a path with a bad offset is dropped
// without an anomaly, and so is an empty one unless asked to keep it.
void read_search_paths(const SurfaceHeader& header, const ByteView& file, SurfaceMetadataResult& result,
                       EmptySearchPaths empty = EmptySearchPaths::drop) {
    const common::TableBounds bounds =
        common::check_table_bounds(header.numcdtextures, header.cdtextureindex, SEARCH_PATH_STRIDE, file.size());
    if (bounds.outcome == common::TableBoundsOutcome::out_of_bounds) {
        result.anomalies.push_back(make_anomaly(ANOMALY_CDTEXTURE_ARRAY_OUT_OF_BOUNDS));
        return;
    }
    // What remains besides a valid table is one with nothing to read, which is no anomaly.
    if (bounds.outcome != common::TableBoundsOutcome::valid) {
        return;
    }
    const ByteView table = *file.slice(bounds.start, bounds.end - bounds.start);
    for (std::int64_t i = 0; i < header.numcdtextures; ++i) {
        // Unlike texture and bodypart names, a search path's offset counts from the start of the
        // file, so no record position is added.
        const common::NameRead read =
            common::read_bounded_name(file, table.i32_or0(SEARCH_PATH_STRIDE * i), file.size());
        // An empty string counts as a real empty path only if it was read without trouble; one
        // left by a failed read is dropped in both modes. A non-empty name is kept even with an
        // anomaly.
        const bool kept_empty = empty == EmptySearchPaths::keep && read.anomaly == common::NameReadAnomaly::none;
        if (!read.raw.empty() || kept_empty) {
            result.texture_search_paths.push_back(common::decode_utf8_lossy(read.raw));
        }
    }
}

// The whole skin table, every family; its entry count is a product of two
// counts and so is held in 64 bits.
void read_skin_table(const SurfaceHeader& header, const ByteView& file, SurfaceMetadataResult& result) {
    if (header.numskinref <= 0 || header.numskinfamilies <= 0) {
        return;
    }
    const std::int64_t total = std::int64_t{header.numskinref} * std::int64_t{header.numskinfamilies};
    // The table is taken whole or not at all, and before the reservation below, so the memory
    // asked for is bound by the bytes the file holds.
    const auto table = file.slice(header.skinindex, SKIN_ENTRY_SIZE * total);
    if (!table) {
        result.anomalies.push_back(make_anomaly(ANOMALY_SKIN_TABLE_OUT_OF_BOUNDS));
        return;
    }
    result.skin_table.reserve(static_cast<std::size_t>(total));
    // Entries are stored family after family, which is the layout resolve_material_name indexes.
    // Negative values are kept as they are and turned away there.
    for (std::int64_t e = 0; e < total; ++e) {
        result.skin_table.push_back(table->i16(SKIN_ENTRY_SIZE * e).value_or(0));
    }
}

// `vertexindex` / 48 rounded towards negative infinity.
std::int64_t floor_vertex_base(std::int32_t vertexindex) {
    // C++ division rounds towards zero, so a negative value with a remainder needs one more step
    // down: -50 / 48 gives -1 and becomes -2, while 100 / 48 stays 2 and -96 / 48 stays -2.
    std::int64_t base = vertexindex / VERTEX_SIZE;
    if (vertexindex % VERTEX_SIZE != 0 && vertexindex < 0) {
        --base;
    }
    return base;
}

// `result` must already hold the textures, the skin table and both skin counts, or no material
// name can be found.
MeshRecord read_mesh(const ByteView& mesh, const ModelRecord& model, std::int64_t mesh_index, std::int64_t vertex_base,
                     const SurfaceMetadataResult& result) {
    MeshRecord record;
    record.bodypart_index = model.bodypart_index;
    record.model_index = model.model_index;
    record.mesh_index = mesh_index;
    record.material_raw_index = mesh.i32_or0(0);
    record.num_vertices = mesh.i32_or0(8);
    record.vertex_offset = mesh.i32_or0(12);
    // The base is counted in vertices, not bytes: a model with vertexindex 4800 starts at vertex
    // 100, and a mesh with offset 20 in it starts at 120.
    record.global_vertex_base = vertex_base + record.vertex_offset;
    record.default_skin_material_name = resolve_material_name(result, record.material_raw_index, 0);
    // A negative index leaves the name absent without an anomaly. For other indices the anomaly
    // marks any failure to get a name, including a skin entry that leads to no texture or to an
    // unnamed one.
    if (!record.default_skin_material_name && record.material_raw_index >= 0) {
        record.anomalies.push_back(make_anomaly(ANOMALY_MATERIAL_INDEX_OUT_OF_RANGE));
    }
    return record;
}

// `q` is the model's position in the file and `fields` the bytes found there; mesh positions are
// counted from `q`.
void read_meshes(const ByteView& file, std::int64_t q, const ByteView& fields, ModelRecord& model,
                 const SurfaceMetadataResult& result, NestedBudget& budget) {
    // A count that cannot be believed costs the model its meshes but not its own record, and takes
    // nothing from the budget.
    if (model.num_meshes < 0 || model.num_meshes > common::MAX_SANE_COUNT) {
        model.anomalies.push_back(make_anomaly(ANOMALY_MESH_OUT_OF_BOUNDS, "invalid_nummeshes"));
        return;
    }
    const std::int64_t vertex_base = floor_vertex_base(model.vertex_index);
    // A vertexindex between two vertices is reported, yet the meshes are still read with the
    // rounded-down base.
    if (model.vertex_index % VERTEX_SIZE != 0) {
        model.anomalies.push_back(make_anomaly(ANOMALY_VERTEXINDEX_NOT_MULTIPLE_OF_48));
    }
    const std::int64_t meshindex = fields.i32_or0(76);
    // The count is tested before the budget, so leaving the loop after the last mesh takes
    // nothing. A mesh outside the file has already been paid for when its slice fails.
    for (std::int64_t k = 0; k < model.num_meshes && budget.take(); ++k) {
        const auto mesh = file.slice(q + meshindex + MESH_STRIDE * k, MESH_READ_SIZE);
        if (!mesh) {
            model.anomalies.push_back(make_anomaly(ANOMALY_MESH_OUT_OF_BOUNDS, std::to_string(k)));
            // Later meshes are still tried, since a negative offset can put the first one before
            // the file and the next inside it. A skipped mesh leaves a gap, so use mesh_index
            // rather than the position in the vector.
            continue;
        }
        model.meshes.push_back(read_mesh(*mesh, model, k, vertex_base, result));
    }
}

ModelRecord read_model(const ByteView& file, std::int64_t q, const ByteView& fields, std::int64_t bodypart_index,
                       std::int64_t model_index, const SurfaceMetadataResult& result, NestedBudget& budget) {
    ModelRecord model;
    model.bodypart_index = bodypart_index;
    model.model_index = model_index;
    const std::string_view name_field = fields.clamp(0, MODEL_NAME_SIZE).as_chars();
    // The name sits in a fixed field of 64 bytes. Without a terminator `find` returns npos and the
    // whole field is taken.
    model.raw_name = std::string(name_field.substr(0, name_field.find('\0')));
    model.name = display_text(model.raw_name);
    model.num_meshes = fields.i32_or0(72);
    model.num_vertices_declared = fields.i32_or0(80);
    model.vertex_index = fields.i32_or0(84);
    // This comes last because the meshes are read from the counts, the vertex index and the two
    // indices already stored in `model`.
    read_meshes(file, q, fields, model, result, budget);
    return model;
}

// `p` is the bodypart's position in the file; both its name offset and its model offset count from
// there.
BodypartRecord read_bodypart(const ByteView& file, std::int64_t p, const ByteView& entry, std::int64_t index,
                             const SurfaceMetadataResult& result, NestedBudget& budget) {
    BodypartRecord bodypart;
    bodypart.bodypart_index = index;
    common::NameRead read = common::read_bounded_name(file, p + entry.i32_or0(0), file.size());
    bodypart.name = display_text(read.raw);
    bodypart.raw_name = std::move(read.raw);
    if (read.anomaly != common::NameReadAnomaly::none) {
        bodypart.anomalies.push_back(name_read_anomaly(read.anomaly));
    }
    bodypart.num_models = entry.i32_or0(4);
    // As with meshes, an unbelievable count keeps the bodypart and drops its models.
    if (bodypart.num_models < 0 || bodypart.num_models > common::MAX_SANE_COUNT) {
        bodypart.anomalies.push_back(make_anomaly(ANOMALY_MODEL_OUT_OF_BOUNDS, "invalid_nummodels"));
        return bodypart;
    }
    const std::int64_t modelindex = entry.i32_or0(12);
    // Models draw on the same budget as their meshes: 100 models with 10 meshes each take 100 +
    // 1000 = 1100 entries.
    for (std::int64_t m = 0; m < bodypart.num_models && budget.take(); ++m) {
        const std::int64_t q = p + modelindex + MODEL_STRIDE * m;
        const auto fields = file.slice(q, MODEL_READ_SIZE);
        if (!fields) {
            // The anomaly carries the model's number, and the remaining models are still tried.
            bodypart.anomalies.push_back(make_anomaly(ANOMALY_MODEL_OUT_OF_BOUNDS, std::to_string(m)));
            continue;
        }
        bodypart.models.push_back(read_model(file, q, *fields, index, m, result, budget));
    }
    return bodypart;
}

// A result that carries nothing beyond the header's name and version.
SurfaceMetadataResult bare_result(const SurfaceMetadataResult& from, ReaderStatus status, std::string message) {
    // Starting from a fresh result leaves every other member at its default. As a new object is
    // returned, a caller can assign it over the one it passed in.
    SurfaceMetadataResult result;
    result.path = from.path;
    result.model_name = from.model_name;
    result.version = from.version;
    result.status = status;
    result.message = std::move(message);
    return result;
}

// The bodypart table and everything nested in it, into a result already
// holding the textures and skins that the meshes' materials resolve through.
void read_bodyparts(const SurfaceHeader& header, const ByteView& file, SurfaceMetadataResult& result) {
    const common::TableBounds bounds =
        common::check_table_bounds(header.numbodyparts, header.bodypartindex, BODYPART_STRIDE, file.size());
    if (bounds.outcome == common::TableBoundsOutcome::out_of_bounds) {
        // This replaces the ok status set by the caller but leaves the textures, search paths and
        // skins already read in place.
        result.status = STATUS_TABLE_OUT_OF_BOUNDS;
        result.message = array_message("bodypart", bounds, file.size());
        return;
    }
    if (bounds.outcome != common::TableBoundsOutcome::valid) {
        return;
    }
    const ByteView table = *file.slice(bounds.start, bounds.end - bounds.start);
    // Every nested model and mesh entry visited counts, so that a damaged
    // file cannot make the extraction run without end.
    NestedBudget budget{MAX_NESTED_SURFACE_ENTRIES};
    // Records gather in a local vector and reach the result only once the budget is known to have
    // lasted, so a cut-off tree is never returned as a complete one.
    std::vector<BodypartRecord> records;
    records.reserve(static_cast<std::size_t>(header.numbodyparts));
    for (std::int64_t b = 0; b < header.numbodyparts && !budget.exhausted(); ++b) {
        const ByteView entry = *table.slice(BODYPART_STRIDE * b, BODYPART_STRIDE);
        records.push_back(read_bodypart(file, bounds.start + BODYPART_STRIDE * b, entry, b, result, budget));
    }
    if (budget.exhausted()) {
        result = bare_result(result, STATUS_TRUNCATED,
                             "Unable to unpack surface metadata: the bodyparts declare more than " +
                                 std::to_string(MAX_NESTED_SURFACE_ENTRIES) + " nested models and meshes");
        return;
    }
    result.bodyparts = std::move(records);
}

}  // namespace

std::optional<std::string> resolve_material_name(const SurfaceMetadataResult& result, std::int64_t material_raw_index,
                                                 std::int64_t skin_family) {
    // A family count of zero or less is treated as one, so family 0 passes this check; whether it
    // has entries is decided by the size of the table below.
    const std::int64_t families = std::max<std::int64_t>(result.num_skin_families, 1);
    if (result.num_skin_ref <= 0 || skin_family < 0 || skin_family >= families) {
        return std::nullopt;
    }
    if (material_raw_index < 0 || material_raw_index >= result.num_skin_ref) {
        return std::nullopt;
    }
    // Each family is a row of num_skin_ref entries: with 3 per row, family 1 and material 2 give
    // entry 1 * 3 + 2 = 5.
    const std::int64_t entry = skin_family * result.num_skin_ref + material_raw_index;
    // The counts come straight from the header and are set even when the skin table did not fit,
    // in which case the table is empty and every lookup ends here.
    if (entry >= static_cast<std::int64_t>(result.skin_table.size())) {
        return std::nullopt;
    }
    const std::int64_t texture = result.skin_table[static_cast<std::size_t>(entry)];
    if (texture < 0 || texture >= static_cast<std::int64_t>(result.textures.size())) {
        return std::nullopt;
    }
    // The texture may itself have no name, so the answer can still be absent.
    return result.textures[static_cast<std::size_t>(texture)].name;
}

SurfaceMetadataResult extract_surface_metadata(const ModelFile& model) {
    SurfaceMetadataResult result;
    if (stopped_at_header_gate(result, model.header, {SUPPORTED_VERSION},
                               "Surface metadata extraction is only supported for MDL v49")) {
        return result;
    }

    // Every bound below is judged against the bytes actually held.
    const ByteView file = model.view();
    if (file.size() < SURFACE_HEADER_REGION) {
        return bare_result(result, STATUS_TRUNCATED,
                           "File is only " + std::to_string(file.size()) +
                               " bytes; need at least 240 to read the surface-metadata header fields");
    }
    const SurfaceHeader header = read_surface_header(file);
    // This has to precede the table reads, which reserve memory and multiply by these counts.
    if (auto message = insane_count_message(header)) {
        return bare_result(result, STATUS_TABLE_OUT_OF_BOUNDS, std::move(*message));
    }

    const common::TableBounds textures =
        common::check_table_bounds(header.numtextures, header.textureindex, TEXTURE_STRIDE, file.size());
    // Without its textures the result is reduced to the bare header, unlike a bad bodypart array,
    // which keeps what was read before it.
    if (textures.outcome == common::TableBoundsOutcome::out_of_bounds) {
        return bare_result(result, STATUS_TABLE_OUT_OF_BOUNDS, array_message("texture", textures, file.size()));
    }
    if (textures.outcome == common::TableBoundsOutcome::valid) {
        const ByteView table = *file.slice(textures.start, textures.end - textures.start);
        result.textures = read_textures(table, textures.start, header.numtextures, file);
    }
    read_search_paths(header, file, result);
    read_skin_table(header, file, result);
    // Both counts must be set before the bodyparts are read, because every material lookup checks
    // its index against them.
    result.num_skin_ref = header.numskinref;
    result.num_skin_families = header.numskinfamilies;
    // Success is set before the bodyparts are read, since that step may replace it with a failure;
    // set afterwards, it would hide one.
    result.status = STATUS_OK;
    result.message = "Surface metadata parsed";

    read_bodyparts(header, file, result);
    return result;
}

// Problems are not reported here: an unsupported version or an unbelievable count gives empty
// lists.
MaterialNames read_material_names(const ModelFile& model) {
    MaterialNames names;
    if (!model.header.ok() || !model.header.version ||
        !AUDIT_SUPPORTED_MDL_VERSIONS.contains(*model.header.version)) {
        return names;
    }
    const ByteView file = model.view();
    const SurfaceHeader header = read_surface_header(file);
    if (insane_count_message(header)) {
        return names;
    }
    const common::TableBounds textures =
        common::check_table_bounds(header.numtextures, header.textureindex, TEXTURE_STRIDE, file.size());
    // A texture array that does not fit is passed over, and the search paths are still read.
    if (textures.outcome == common::TableBoundsOutcome::valid) {
        const ByteView table = *file.slice(textures.start, textures.end - textures.start);
        for (TextureRecord& texture : read_textures(table, textures.start, header.numtextures, file)) {
            // Unnamed textures are left out, so a position in this list is not a texture index
            // that a skin entry could use.
            if (texture.name) {
                names.textures.push_back(std::move(*texture.name));
            }
        }
    }
    // This result only serves to receive the paths; an anomaly recorded in it is dropped with it.
    SurfaceMetadataResult paths;
    read_search_paths(header, file, paths, EmptySearchPaths::keep);
    names.search_paths = std::move(paths.texture_search_paths);
    return names;
}

SurfaceMetadataResult extract_surface_metadata(const std::filesystem::path& path) {
    // The loaded model is a temporary that lives until the call returns, which is long enough
    // because the records own copies of their strings.
    return extract_surface_metadata(load_model_file(path));
}

}  // namespace korvel::mdl

/*
 * Makes a model and the companion files that go with it, tied together by the checksum the caller
 * passes to each. The model is assembled from lists of names through the model_builder helpers,
 * and each companion is a short block of filler into which the checksum is patched.
 */
#include "support/health_fixtures.h"

#include "support/model_builder.h"

namespace korvel::testing {

namespace {

std::string with_checksum(std::string bytes, std::int64_t offset, std::int32_t checksum) {
    overwrite_i32(bytes, offset, checksum);
    return bytes;
}

}  // namespace

std::string build_checked_model(const CheckedModelSpec& spec) {
    ModelSpec blueprint;
    blueprint.version = spec.version;
    blueprint.checksum = spec.checksum;
    ByteImage image = start_model(blueprint);
    std::vector<BoneSpec> bones;
    for (const std::string& name : spec.bones) {
        bones.push_back({name});
    }
    add_bones(image, bones);
    std::vector<TextureSpec> textures;
    for (const std::string& name : spec.textures) {
        textures.push_back({name});
    }
    add_textures(image, textures);
    std::vector<SearchPathSpec> paths;
    for (const std::string& path : spec.search_paths) {
        paths.push_back({path});
    }
    add_search_paths(image, paths);
    add_included_models(image, spec.includes);
    if (spec.with_bodypart) {
        // One bodypart without models is enough to make the header's bodypart count non-zero.
        add_bodyparts(image, {BodypartSpec{"body", {}, {}, {}, {}}});
    }
    std::string bytes = image.finish();
    // Patched after finish() because the pooled names count towards the size; until here the field
    // holds the blueprint's default of 0.
    overwrite_i32(bytes, hdr::LENGTH, static_cast<std::int32_t>(bytes.size()));
    return bytes;
}

std::string vvd_bytes(std::int32_t checksum) { return with_checksum("IDSV" + std::string(60, '\0'), 8, checksum); }

std::string vtx_bytes(std::int32_t checksum) { return with_checksum(std::string(36, '\x07'), 16, checksum); }

std::string phy_bytes(std::int32_t checksum) { return with_checksum(std::string(16, '\0'), 12, checksum); }

}  // namespace korvel::testing

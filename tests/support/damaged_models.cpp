/*
 * Builds model files that cost a reader far more work than their size suggests. The shared-table
 * builders start from a one-bone image, add owner records with empty nested tables, then repoint
 * each record at one common table before finish() appends the names. The bone chain needs no
 * patching, because its parent links are set in the blueprint that build_model writes.
 */
#include "support/damaged_models.h"

#include "support/model_builder.h"

#include <vector>

namespace korvel::testing {

namespace {

constexpr std::int64_t HITBOXSET_STRIDE = 12;
constexpr std::int64_t HITBOX_STRIDE = 68;
constexpr std::int64_t IKCHAIN_STRIDE = 16;
constexpr std::int64_t IKLINK_STRIDE = 28;

// A model with one bone, the header written, for the tables to follow.
ByteImage one_bone_model() {
    ModelSpec blueprint;
    blueprint.bones.resize(1);
    blueprint.bones[0].name = "root";
    ByteImage image = start_model(blueprint);
    add_bones(image, blueprint.bones);
    return image;
}

// Points the owner table's (count, relative index) pairs, at `field` within
// each owner, at one shared table of `records` zeroed records.
void point_owners_at_one_table(ByteImage& image, std::int64_t owners_at, std::int32_t owners, std::int64_t stride,
                               std::int64_t field, std::int32_t records, std::int64_t record_stride) {
    // Reserved once, after the owners, so the file grows by a single table while a reader that
    // follows each owner visits owners * records entries.
    const std::int64_t shared = image.reserve(record_stride * records);
    for (std::int64_t i = 0; i < owners; ++i) {
        const std::int64_t owner = owners_at + stride * i;
        image.put_i32(owner + field, records);
        // The index counts from the owner itself, so it differs per owner: two hitbox sets at 624
        // and 636 sharing a table at 648 store 24 and 12.
        image.put_i32(owner + field + 4, static_cast<std::int32_t>(shared - owner));
    }
}

}  // namespace

std::string shared_hitbox_table_model(std::int32_t sets, std::int32_t hitboxes) {
    ByteImage image = one_bone_model();
    const std::int64_t table = add_hitbox_sets(image, std::vector<HitboxSetSpec>(static_cast<std::size_t>(sets)));
    point_owners_at_one_table(image, table, sets, HITBOXSET_STRIDE, 4, hitboxes, HITBOX_STRIDE);
    return image.finish();
}

std::string shared_ik_link_table_model(std::int32_t chains, std::int32_t links) {
    ByteImage image = one_bone_model();
    const std::int64_t table = add_ik_chains(image, std::vector<IKChainSpec>(static_cast<std::size_t>(chains)));
    point_owners_at_one_table(image, table, chains, IKCHAIN_STRIDE, 8, links, IKLINK_STRIDE);
    return image.finish();
}

std::string bone_chain_model(std::int32_t bones, bool loop) {
    ModelSpec blueprint;
    blueprint.bones.resize(static_cast<std::size_t>(bones));
    for (std::int32_t i = 0; i < bones; ++i) {
        BoneSpec& bone = blueprint.bones[static_cast<std::size_t>(i)];
        bone.name = "bone" + std::to_string(i);
        bone.parent = i - 1;
        bone.pos = {0.0F, 0.0F, 1.0F};
    }
    // With one bone this makes it its own parent. The count check keeps bones[0] untouched when
    // the list is empty.
    if (loop && bones > 0) {
        blueprint.bones[0].parent = bones - 1;
    }
    return build_model(blueprint);
}

}  // namespace korvel::testing

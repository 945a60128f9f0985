/*
 * Turns a described model into bytes, reads those bytes back through the model reader and compares
 * the resulting snapshots, so a test can state just the difference it cares about. The factory
 * functions fill a ComparedModel, compared_model_bytes writes it, snapshot_of reads it and
 * compare_models runs both sides. Tables point to each other by index, so the order of the bone,
 * controller and texture lists is part of a model's meaning. Tests can copy a model and change a
 * few fields before comparing.
 */
#pragma once
// Small model pairs for comparison tests: a model described by its bones,
// flex tables, relationship tables and surface tables, built into bytes and
// read into a snapshot.

#include "compare/diff_engine.h"
#include "compare/snapshot.h"
#include "mdl/model_file.h"
#include "support/model_builder.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::testing {

// Bones and flex tables sit inside blueprint, together with the name and version; the other tables
// stand beside it because each has its own add function.
struct ComparedModel {
    ModelSpec blueprint;
    std::vector<AttachmentSpec> attachments;
    std::vector<HitboxSetSpec> hitbox_sets;
    std::vector<IKChainSpec> ik_chains;
    std::vector<TextureSpec> textures;
    SkinTableSpec skins;
    std::vector<BodypartSpec> bodyparts;
};

// Adds the tables to one image in a fixed order and takes the bytes last. Empty lists are passed
// on too, so a model needs to fill only the tables it uses. offsets is there for add_flexes;
// nothing here reads it afterwards.
inline std::string compared_model_bytes(const ComparedModel& model) {
    ByteImage image = start_model(model.blueprint);
    TableOffsets offsets;
    add_bones(image, model.blueprint.bones);
    add_flexes(image, model.blueprint, offsets);
    add_attachments(image, model.attachments);
    add_hitbox_sets(image, model.hitbox_sets);
    add_ik_chains(image, model.ik_chains);
    add_textures(image, model.textures);
    add_skin_table(image, model.skins);
    add_bodyparts(image, model.bodyparts);
    return image.finish();
}

// The name is handed to the reader beside the bytes and is separate from blueprint.name: a
// snapshot made as old.mdl can hold a model named hero.mdl.
inline compare::StructuralSnapshot snapshot_of(const std::string& name, const std::string& bytes) {
    return compare::build_structural_snapshot(mdl::model_from_bytes(name, bytes));
}

// Compares two in-memory models named old.mdl and new.mdl.
inline compare::DiffReport compare_models(const ComparedModel& old_model, const ComparedModel& new_model) {
    return compare::build_diff_report(snapshot_of("old.mdl", compared_model_bytes(old_model)),
                                      snapshot_of("new.mdl", compared_model_bytes(new_model)));
}

// parent is an index into the model's bone list, and -1 makes the bone a root. In small_character,
// bone("spine", 0) hangs from the first bone.
inline BoneSpec bone(std::string name, std::int32_t parent = -1) {
    BoneSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.parent = parent;
    return blueprint;
}

// Fields not set here keep the spec's defaults, and a test can overwrite them afterwards, such as
// min and max.
inline FlexControllerSpec controller(std::string name) {
    FlexControllerSpec blueprint;
    blueprint.name = std::move(name);
    return blueprint;
}

// The stereo flag follows from the second controller: flex_control("smile", 1, 2) is stereo over
// controllers 1 and 2, and flex_control("blink", 0) is mono. A test that wants the two to disagree
// must set stereo afterwards.
inline FlexUISpec flex_control(std::string name, std::int32_t left, std::optional<std::int32_t> right = {}) {
    FlexUISpec blueprint;
    blueprint.name = std::move(name);
    blueprint.controller0 = left;
    blueprint.controller1 = right;
    blueprint.stereo = right ? 1 : 0;
    return blueprint;
}

inline AttachmentSpec attachment(std::string name, std::int32_t bone_index) {
    AttachmentSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.bone = bone_index;
    return blueprint;
}

// An attachment whose name offset is 0: no name, so keyed by position.
inline AttachmentSpec unnamed_attachment(std::int32_t bone_index) {
    AttachmentSpec blueprint = attachment("", bone_index);
    blueprint.raw_name_offset = 0;
    return blueprint;
}

inline HitboxSpec hitbox(std::int32_t bone_index) {
    HitboxSpec blueprint;
    blueprint.bone = bone_index;
    return blueprint;
}

// link_bones lists bone indices in chain order, so {0, 1, 2} runs from the first bone to the
// third.
inline IKChainSpec ik_chain(std::string name, std::vector<std::int32_t> link_bones) {
    IKChainSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.link_bones = std::move(link_bones);
    return blueprint;
}

inline TextureSpec texture(std::string name) {
    TextureSpec blueprint;
    blueprint.name = std::move(name);
    return blueprint;
}

inline MeshSpec mesh(std::int32_t material) {
    MeshSpec blueprint;
    blueprint.material = material;
    return blueprint;
}

inline BodypartModelSpec bodypart_model(std::string name, std::vector<MeshSpec> meshes = {}) {
    BodypartModelSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.meshes = std::move(meshes);
    return blueprint;
}

inline BodypartSpec bodypart(std::string name, std::vector<BodypartModelSpec> models) {
    BodypartSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.models = std::move(models);
    return blueprint;
}

// A small character: a root, a spine, a head with a jiggle child, two flex
// controls over three raw controllers, an attachment, a hitbox set, an IK
// chain, two textures, one skin family and one bodypart.
inline ComparedModel small_character() {
    // The indices below count on this order: root is 0, spine 1, head 2 and hair 3. The attachment
    // and the hitbox sit on 2 and the chain uses 0, 1 and 2, so a bone inserted earlier would
    // silently move them.
    ComparedModel model;
    model.blueprint.name = "hero.mdl";
    model.blueprint.bones = {bone("root"), bone("spine", 0), bone("head", 1), bone("hair", 2)};
    model.blueprint.bones[3].flags = 0x4;
    model.blueprint.bones[3].proctype = 5;
    model.blueprint.flexcontrollers = {controller("blink"), controller("smile_left"), controller("smile_right")};
    // blink uses controller 0 alone; smile pairs controllers 1 and 2, the left and right ones
    // listed above.
    model.blueprint.flexcontrollerui = {flex_control("blink", 0), flex_control("smile", 1, 2)};
    model.attachments = {attachment("eyes", 2)};
    HitboxSetSpec set;
    set.name = "default";
    set.hitboxes = {hitbox(2)};
    set.hitboxes[0].group = 1;
    set.hitboxes[0].bbmin = {-1, -1, -1};
    set.hitboxes[0].bbmax = {1, 1, 1};
    model.hitbox_sets = {set};
    model.ik_chains = {ik_chain("neck", {0, 1, 2})};
    model.textures = {texture("skin"), texture("eyes")};
    // entries holds one number for each reference in each family, here 2 x 1 = 2. Changing either
    // count means changing the list as well.
    model.skins.num_skin_ref = 2;
    model.skins.num_skin_families = 1;
    model.skins.entries = {0, 1};
    model.bodyparts = {bodypart("body", {bodypart_model("body_ref", {mesh(0), mesh(1)})})};
    return model;
}

}  // namespace korvel::testing

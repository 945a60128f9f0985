/*
 * Builds the inputs of a benchmark tree from a model number alone, so the same number asks for the
 * same model on every run. The number is reduced two ways: modulo 97 it picks a family, which
 * varies a few bone and control names, and modulo 100 it picks the format version and whether the
 * bytes are damaged. The bone and control helpers fill a blueprint that is serialized once, and
 * the tree writer saves the results and tallies them. The writer derives the damaged and
 * unsupported cases again from the same remainders, so the two places must change together.
 */
#include "model_tree.h"

#include "support/model_builder.h"

#include <array>
#include <string_view>
#include <vector>

namespace korvel::bench {

namespace fs = std::filesystem;

namespace {

// Shares no factor with the cycle of 100 that picks version and damage, so a family is not tied to
// one version: models 0 and 97 are both family 0 but have kinds 0 and 97, hence versions 48 and
// 49.
constexpr int FAMILIES = 97;

struct BoneList {
    std::vector<testing::BoneSpec> bones;

    // Returns the index of the new bone, which callers pass on as the parent of later bones. A
    // parent therefore has to be added before its children, and -1 marks a root. The procindex is
    // nonzero only when a proctype is given.
    std::int32_t add(std::string name, std::int32_t parent, std::int32_t proctype = 0) {
        testing::BoneSpec bone;
        bone.name = std::move(name);
        bone.parent = parent;
        bone.pos = {1.0f, 0.5f, 0.25f};
        bone.flags = 0x100 | 0x400;
        bone.proctype = proctype;
        bone.procindex = proctype != 0 ? 8 : 0;
        bones.push_back(bone);
        return static_cast<std::int32_t>(bones.size()) - 1;
    }
};

// Adds 25 bones for one side: four down the arm, two side branches, fifteen finger joints and four
// down the leg. The chest and pelvis indices must come from the same list.
void add_limbs(BoneList& list, std::string_view side, std::int32_t chest, std::int32_t pelvis) {
    const std::string p = "ValveBiped.Bip01_" + std::string(side) + "_";
    const std::int32_t clavicle = list.add(p + "Clavicle", chest);
    const std::int32_t upper = list.add(p + "UpperArm", clavicle);
    const std::int32_t forearm = list.add(p + "Forearm", upper);
    const std::int32_t hand = list.add(p + "Hand", forearm);
    (void)list.add(p + "Ulna", forearm);
    (void)list.add(p + "Bicep", upper);
    for (int finger = 0; finger < 5; ++finger) {
        // Restarting from the hand makes five separate chains; without it a finger would hang from
        // the tip of the one before.
        std::int32_t parent = hand;
        for (int joint = 0; joint < 3; ++joint) {
            // The first joint has no suffix, so finger 1 yields Finger1, Finger11 and Finger12,
            // each the parent of the next.
            const std::string suffix = joint == 0 ? "" : std::to_string(joint);
            parent = list.add(p + "Finger" + std::to_string(finger) + suffix, parent);
        }
    }
    const std::int32_t thigh = list.add(p + "Thigh", pelvis);
    const std::int32_t calf = list.add(p + "Calf", thigh);
    const std::int32_t foot = list.add(p + "Foot", calf);
    (void)list.add(p + "Toe0", foot);
}

// 80 bones: spine and head, two arms with fingers, two legs, face bones,
// a jiggle hair chain and three bones named after the model's family.
std::vector<testing::BoneSpec> character_bones(std::int64_t family) {
    BoneList list;
    const std::int32_t pelvis = list.add("ValveBiped.Bip01_Pelvis", -1);
    const std::int32_t spine = list.add("ValveBiped.Bip01_Spine", pelvis);
    const std::int32_t spine1 = list.add("ValveBiped.Bip01_Spine1", spine);
    const std::int32_t spine2 = list.add("ValveBiped.Bip01_Spine2", spine1);
    const std::int32_t chest = list.add("ValveBiped.Bip01_Spine4", spine2);
    const std::int32_t neck = list.add("ValveBiped.Bip01_Neck1", chest);
    const std::int32_t head = list.add("ValveBiped.Bip01_Head1", neck);
    add_limbs(list, "L", chest, pelvis);
    add_limbs(list, "R", chest, pelvis);
    const std::int32_t jaw = list.add("jaw", head);
    (void)list.add("tongue", jaw);
    for (const char* face : {"eye_L", "eye_R", "lid_upper_L", "lid_upper_R", "lid_lower_L", "lid_lower_R", "brow_L",
                             "brow_R", "cheek_L", "cheek_R", "lip_upper", "lip_lower", "mouth_L", "mouth_R"}) {
        (void)list.add(face, head);
    }
    std::int32_t hair = head;
    // Each strand hangs from the previous one, starting at the head, and passes a nonzero
    // proctype, unlike the other bones here.
    for (int k = 1; k <= 4; ++k) {
        hair = list.add("hair_" + std::to_string(k), hair, 5);
    }
    // Up to 97 families give 291 distinct bone names across a large tree, while the other 77 names
    // are the same in every model.
    for (int k = 1; k <= 3; ++k) {
        (void)list.add("prop_" + std::to_string(family) + "_" + std::to_string(k), chest);
    }
    return list.bones;
}

constexpr std::array<std::string_view, 20> STEREO_CONTROLS{
    "CloseLid", "InnerBrowRaiser", "OuterBrowRaiser", "BrowLowerer", "CheekRaiser", "LidTightener", "UpperLipRaiser",
    "NoseWrinkler", "LipCornerPuller", "Dimpler", "LipCornerDepressor", "LowerLipDepressor", "LipStretcher",
    "LipTightener", "LipPressor", "CheekPuffer", "Squint", "Blink", "Sneer", "Smile"};
constexpr std::array<std::string_view, 22> MONO_CONTROLS{
    "JawOpen", "JawClench", "JawDrop", "ChinRaiser", "LipFunneler", "LipsPart", "LipSuck", "LipBite", "MouthSideways",
    "JawSideways", "TongueOut", "TongueUp", "TongueDown", "TongueFunnel", "AE", "AH", "AW", "EE", "ER", "FV", "MB",
    "OO"};
constexpr std::array<std::string_view, 3> NWAY_CONTROLS{"eyes_updown", "eyes_rightleft", "head_tilt"};

// Adds 50 UI entries backed by 73 controllers: 40 for the stereo pairs, 22 mono, 6 for the n-way
// entries and 5 custom. UI entries refer to controllers by index, so a controller has to be
// appended before its entry can be filled in.
void add_flex_controls(testing::ModelSpec& blueprint, std::int64_t family) {
    const auto controller = [&](std::string name) {
        testing::FlexControllerSpec c;
        c.name = std::move(name);
        c.type = "default";
        blueprint.flexcontrollers.push_back(c);
        // The index of the controller just appended. On an empty blueprint, left_CloseLid gets 0
        // and right_CloseLid gets 1; the mono controllers then start at 40.
        return static_cast<std::int32_t>(blueprint.flexcontrollers.size()) - 1;
    };
    for (const auto name : STEREO_CONTROLS) {
        testing::FlexUISpec ui;
        ui.name = std::string(name);
        ui.controller0 = controller("left_" + std::string(name));
        ui.controller1 = controller("right_" + std::string(name));
        ui.stereo = 1;
        blueprint.flexcontrollerui.push_back(ui);
    }
    for (const auto name : MONO_CONTROLS) {
        testing::FlexUISpec ui;
        ui.name = std::string(name);
        ui.controller0 = controller(std::string(name));
        blueprint.flexcontrollerui.push_back(ui);
    }
    for (const auto name : NWAY_CONTROLS) {
        testing::FlexUISpec ui;
        ui.name = std::string(name);
        // The n-way entry uses controller0 and controller2 and leaves controller1 at its default;
        // the _multi controller is appended first, so it takes the lower index.
        ui.controller0 = controller(std::string(name) + "_multi");
        ui.controller2 = controller(std::string(name));
        ui.remap = 2;
        blueprint.flexcontrollerui.push_back(ui);
    }
    for (int k = 1; k <= 5; ++k) {
        testing::FlexUISpec ui;
        // Families that agree modulo 31 share these names: families 2 and 33 both get custom_2_1,
        // although their prop bones differ.
        ui.name = "custom_" + std::to_string(family % 31) + "_" + std::to_string(k);
        ui.controller0 = controller(ui.name);
        blueprint.flexcontrollerui.push_back(ui);
    }
}

}  // namespace

std::string character_model(std::int64_t n) {
    const std::int64_t family = n % FAMILIES;
    testing::ModelSpec blueprint;
    blueprint.name = "characters/char_" + std::to_string(n) + ".mdl";
    const std::int64_t kind = n % 100;
    // In a full hundred, kinds 0 to 29 get version 48, 30 to 39 get 44 and the rest 49, before
    // kind 50 is overridden below.
    blueprint.version = kind < 30 ? 48 : (kind < 40 ? 44 : 49);
    if (kind == 50) {
        blueprint.version = 47;
    }
    blueprint.bones = character_bones(family);
    add_flex_controls(blueprint, family);
    const std::string bytes = testing::build_model(blueprint);
    // Keeps only the first 60 bytes of a valid build, so the file starts like a model but ends
    // early.
    if (kind == 60) {
        return bytes.substr(0, 60);
    }
    if (kind == 70) {
        return "// not a model file\n" + std::string(200, 'x');
    }
    return bytes;
}

std::string bench_master_text() {
    std::string text = "\"animationGroups\"\n{\n\t\"Face\"\n\t{\n\t\t\"groupColor\" \"255 200 0 255\"\n";
    // Taking every second name declares 10 of the 20 stereo controls, leaving the others
    // undeclared. The names are the UI names, without the left_ or right_ prefix of their
    // controllers.
    for (std::size_t i = 0; i < STEREO_CONTROLS.size(); i += 2) {
        text += "\t\t\"control\" \"" + std::string(STEREO_CONTROLS[i]) + "\"\n";
    }
    // Written in lower case while the models use JawOpen, so matching it depends on ignoring case;
    // Tongue below differs from the bone tongue in the same way.
    text += "\t\t\"control\" \"jawopen\"\n\t\t\"control\" \"AE\"\n\t}\n\t\"Body\"\n\t{\n";
    for (const char* bone : {"ValveBiped.Bip01_Pelvis", "ValveBiped.Bip01_Spine", "ValveBiped.Bip01_Head1",
                             "ValveBiped.Bip01_L_Hand", "ValveBiped.Bip01_R_Hand", "jaw", "Tongue"}) {
        text += "\t\t\"control\" \"" + std::string(bone) + "\"\n";
    }
    return text + "\t}\n}\n";
}

TreeSummary generate_model_tree(const fs::path& root, std::int64_t count, std::int64_t model_bytes) {
    TreeSummary summary;
    fs::create_directories(root);
    testing::write_file(root / "master.txt", bench_master_text());
    for (std::int64_t n = 0; n < count; ++n) {
        std::string bytes = character_model(n);
        const std::int64_t kind = n % 100;
        const bool intact = kind != 60 && kind != 70;
        // Padding only lengthens: the default of 0 changes nothing, and a model already larger
        // than the target keeps its size. Damaged files are left out, because padding would undo
        // the truncation of kind 60.
        if (intact && static_cast<std::int64_t>(bytes.size()) < model_bytes) {
            bytes.resize(static_cast<std::size_t>(model_bytes), '\0');
        }
        // Integer division starts a new folder every 500 models: 499 goes to set_0 and 500 to
        // set_1.
        const fs::path folder = root / ("set_" + std::to_string(n / 500));
        testing::write_file(folder / ("char_" + std::to_string(n) + ".mdl"), bytes);
        ++summary.files;
        // Counted after padding, so the total is the size of the model data as written; master.txt
        // is in neither the byte nor the file count.
        summary.bytes += static_cast<std::int64_t>(bytes.size());
        summary.broken += intact ? 0 : 1;
        summary.unsupported += (kind == 50) ? 1 : 0;
    }
    return summary;
}

}  // namespace korvel::bench

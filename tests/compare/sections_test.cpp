/*
 * Builds pairs of small models that differ in a few chosen fields, compares them and checks what
 * the sections of the report say. A test starts from small_character, edits a copy and passes both
 * to compare_models, which returns a DiffReport; the helpers then turn a section's items into text
 * lines that are compared in order. The expected lines therefore fix the order of identities and
 * fields as well as the values. The later tests cover sections that cannot be compared, through
 * model versions, damaged tables and files that do not exist.
 */
#include "compare/compare_fixtures.h"
#include "compare/item_records.h"
#include "compare/sections.h"

#include "common/text_forms.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace korvel::compare {
namespace {

using testing::compare_models;
using testing::compared_model_bytes;
using testing::ComparedModel;
using testing::small_character;

// Looks a section up by key and records a failure naming that key when the report lacks it. The
// callers keep the report in a local variable for as long as they use the reference.
const SectionDiff& section(const DiffReport& report, SectionKey key) {
    const SectionDiff* found = report.section(key);
    EXPECT_NE(found, nullptr) << section_key_text(key);
    return *found;
}

// Gives the shown names of added or removed items in report order, so an expected list checks the
// sorting too.
std::vector<std::string> names(const std::vector<DiffItem>& items) {
    std::vector<std::string> out;
    for (const DiffItem& item : items) {
        out.push_back(display_name(item));
    }
    return out;
}

// "identity | field: old -> new" per changed field, in order.
std::vector<std::string> changes(const SectionDiff& diff) {
    // An item with three changed fields gives three lines. Added and removed items do not appear,
    // so tests that care about them check those lists separately.
    std::vector<std::string> out;
    for (const ChangedItem& item : diff.changed) {
        for (const FieldChange& change : item.changed_fields) {
            out.push_back(common::identity_display(item.identity) + " | " + change.field + ": " +
                          common::value_text(change.old_value) + " -> " + common::value_text(change.new_value));
        }
    }
    return out;
}

using Lines = std::vector<std::string>;

TEST(CompareSections, EachSectionStatusHasItsText) {
    EXPECT_EQ(status_text(SECTION_COMPARABLE), "comparable");
    EXPECT_EQ(status_text(SECTION_NOT_COMPARABLE), "not_comparable");
}

TEST(CompareSections, EachSectionKeyHasItsTextInSectionOrder) {
    // The array takes its size from SECTION_ORDER: a new section without a text here leaves an
    // empty entry, which then fails the comparison, and a surplus text does not compile.
    const std::array<std::string_view, SECTION_ORDER.size()> texts{
        "bones",    "hierarchy", "procedural", "flex_ui", "raw_flex",  "attachments",
        "hitboxes", "ik_chains", "bodygroups", "skins",   "materials",
    };
    for (std::size_t i = 0; i < SECTION_ORDER.size(); ++i) {
        EXPECT_EQ(section_key_text(SECTION_ORDER[i]), texts[i]);
        EXPECT_EQ(section_names(SECTION_ORDER[i]).key, SECTION_ORDER[i]);
    }
}

TEST(CompareSections, AModelComparedWithItselfHasNoChangesInAnySection) {
    // The two arguments are built separately, so equality has to come from the contents.
    const DiffReport report = compare_models(small_character(), small_character());
    ASSERT_EQ(report.sections.size(), SECTION_ORDER.size());
    for (std::size_t i = 0; i < SECTION_ORDER.size(); ++i) {
        const auto& [key, diff] = report.sections[i];
        EXPECT_EQ(key, SECTION_ORDER[i]);
        EXPECT_TRUE(diff.comparable()) << section_key_text(key) << ": " << diff.reason;
        EXPECT_FALSE(diff.has_changes()) << section_key_text(key);
    }
    EXPECT_FALSE(report.any_comparable_section_has_changes());
    EXPECT_TRUE(report.all_sections_comparable());
    // Shared names are sorted as text; in the bone table the order is root, spine, head, hair.
    EXPECT_EQ(report.bone_overlap.shared, (Lines{"hair", "head", "root", "spine"}));
    EXPECT_EQ(report.flex_ui_overlap.shared, (Lines{"blink", "smile"}));
}

TEST(CompareSections, ANewBoneIsAddedInBonesAndProceduralButNeverInHierarchy) {
    ComparedModel changed = small_character();
    // The new bone takes index 4, after the four existing ones, so the parent indexes already in
    // the model keep their meaning.
    changed.blueprint.bones.push_back(testing::bone("jaw", 2));
    changed.blueprint.bones[0].name = "Root";  // renamed: one removed, one added, never paired
    const DiffReport report = compare_models(small_character(), changed);
    EXPECT_EQ(names(section(report, SectionKey::bones).added), (Lines{"Root", "jaw"}));
    EXPECT_EQ(names(section(report, SectionKey::bones).removed), (Lines{"root"}));
    EXPECT_EQ(names(section(report, SectionKey::procedural).added), (Lines{"Root", "jaw"}));
    // Parents are compared only for bones found under the same name in both models. Root, root and
    // jaw each exist on one side, so they cannot appear here.
    const SectionDiff& hierarchy = section(report, SectionKey::hierarchy);
    EXPECT_TRUE(hierarchy.added.empty());
    EXPECT_TRUE(hierarchy.removed.empty());
    // spine's parent is now named Root.
    EXPECT_EQ(changes(hierarchy), (Lines{"spine | parent: root -> Root"}));
    EXPECT_EQ(report.bone_overlap.shared, (Lines{"hair", "head", "spine"}));
    EXPECT_EQ(report.bone_overlap.old_only, (Lines{"root"}));
    EXPECT_EQ(report.bone_overlap.new_only, (Lines{"Root", "jaw"}));
}

TEST(CompareSections, ParentAndProceduralFieldsAreReportedInTheirOrder) {
    ComparedModel changed = small_character();
    changed.blueprint.bones.push_back(testing::bone("world"));
    // Index 4 is the world bone appended just above; before the edit the root had no parent, which
    // is shown as None.
    changed.blueprint.bones[0].parent = 4;     // the root gains a parent
    changed.blueprint.bones[1].flags = 0x400;  // only a vertex level-of-detail flag
    changed.blueprint.bones[3].proctype = 2;   // jiggle becomes quaternion interpolation
    // The 0x4 flag is kept from the old model and 0x100 is new, so the expected flag lists differ
    // by one name.
    changed.blueprint.bones[3].flags = 0x4 | 0x100;
    const DiffReport report = compare_models(small_character(), changed);
    EXPECT_EQ(changes(section(report, SectionKey::hierarchy)), (Lines{"root | parent: None -> world"}));
    // hair comes before spine by name although its index is higher. Within hair the order is
    // is_jiggle, proctype, flags, and the single proctype edit accounts for the first two. The
    // added world bone gives no line, as it has nothing to be compared with.
    EXPECT_EQ(changes(section(report, SectionKey::procedural)),
              (Lines{"hair | is_jiggle: True -> False", "hair | proctype: JIGGLE -> QUATINTERP",
                     "hair | flags: ['BONE_ALWAYS_PROCEDURAL'] -> ['BONE_ALWAYS_PROCEDURAL', 'BONE_USED_BY_HITBOX']",
                     "spine | flags: [] -> ['BONE_USED_BY_VERTEX_LOD0']"}));
}

TEST(CompareSections, DuplicateBoneNamesAreCountedOnceInEachBoneSectionWithTheirNotes) {
    ComparedModel doubled = small_character();
    // head now occurs once in the old model and twice in the new. There is no telling which
    // instance corresponds, so the name leaves the comparison and the extra bone is not reported
    // as added.
    doubled.blueprint.bones.push_back(testing::bone("head", 0));
    const DiffReport report = compare_models(small_character(), doubled);
    for (const SectionKey key : {SectionKey::bones, SectionKey::hierarchy, SectionKey::procedural}) {
        const SectionDiff& diff = section(report, key);
        EXPECT_EQ(diff.ambiguous_identity_count, 1) << section_key_text(key);
        EXPECT_FALSE(diff.has_changes()) << section_key_text(key);
    }
    // The hierarchy section words its note in its own way, while bones uses the general ambiguity
    // note.
    EXPECT_EQ(section(report, SectionKey::hierarchy).note,
              "1 duplicate-named bone(s) excluded from parent comparison.");
    EXPECT_EQ(section(report, SectionKey::bones).note,
              "1 identity group(s) had more than one instance on at least one side and were excluded from "
              "field-level comparison (ambiguous correspondence).");
    // The overlap counts each literal once and says nothing of duplicates.
    EXPECT_EQ(report.bone_overlap.shared, (Lines{"hair", "head", "root", "spine"}));
}

TEST(CompareSections, BonesWithoutAUsableNameTakePartInNothing) {
    ComparedModel unnamed = small_character();
    unnamed.blueprint.bones.push_back(testing::bone("", 0));
    unnamed.blueprint.bones.push_back(testing::bone("lost", 0));
    // The offset is far outside the file, so the name cannot be read at all, unlike the empty name
    // above. back() has to follow the second push_back to reach the right bone.
    unnamed.blueprint.bones.back().raw_name_offset = -100000;
    const DiffReport report = compare_models(small_character(), unnamed);
    for (const SectionKey key : {SectionKey::bones, SectionKey::hierarchy, SectionKey::procedural}) {
        EXPECT_FALSE(section(report, key).has_changes()) << section_key_text(key);
        // Two bones without a usable name are not taken as one name occurring twice, so the
        // ambiguous count stays 0.
        EXPECT_EQ(section(report, key).ambiguous_identity_count, 0) << section_key_text(key);
    }
    EXPECT_TRUE(report.bone_overlap.new_only.empty());
}

TEST(CompareSections, FlexControlsAndRawControllersCompareTheirOwnFields) {
    ComparedModel changed = small_character();
    changed.blueprint.flexcontrollerui[0].stereo = 1;  // blink: mono to stereo
    changed.blueprint.flexcontrollerui[0].controller1 = 2;
    changed.blueprint.flexcontrollerui[1].remap = 3;  // smile: passthru to eyelid
    changed.blueprint.flexcontrollers[1].max = 0.5f;
    changed.blueprint.flexcontrollers[2].type = "eyes";
    const DiffReport report = compare_models(small_character(), changed);
    // Only the first line and the remap line are checked, since redirecting a controller and
    // switching the mode may bring further field changes with them.
    const Lines flex = changes(section(report, SectionKey::flex_ui));
    ASSERT_FALSE(flex.empty());
    EXPECT_EQ(flex.front(), "blink | stereo: False -> True");
    EXPECT_NE(std::find(flex.begin(), flex.end(), "smile | remap_type: PASSTHRU -> EYELID"), flex.end());
    // The range is compared as one pair of minimum and maximum, so lowering only the maximum shows
    // both numbers. Sorted by name, smile_left precedes smile_right.
    EXPECT_EQ(changes(section(report, SectionKey::raw_flex)),
              (Lines{"smile_left | range: (0.0, 1.0) -> (0.0, 0.5)", "smile_right | type: default -> eyes"}));
}

TEST(CompareSections, AttachmentsAreKeyedByNameOrByPositionWhenUnnamed) {
    ComparedModel old_model = small_character();
    ComparedModel new_model = small_character();
    old_model.attachments = {testing::attachment("eyes", 2), testing::unnamed_attachment(0),
                             testing::unnamed_attachment(0)};
    new_model.attachments = old_model.attachments;
    // Positions 0 to 2 are taken, so eight more reach position 10, the first with two digits. With
    // fewer, text order and number order would look the same.
    for (int i = 0; i < 8; ++i) {
        new_model.attachments.push_back(testing::unnamed_attachment(1));
    }
    // The attachment keeps its name and so stays matched; a bone index without a bone changes only
    // the parent_bone value to None.
    new_model.attachments[0].bone = 99;  // out of the bone table: an absent bone name
    new_model.attachments[0].local[3] = 2.5f;
    new_model.attachments[0].flags = 0x10000;
    const DiffReport report = compare_models(old_model, new_model);
    const SectionDiff& attachments = section(report, SectionKey::attachments);
    // Positions 3..10 are new; position 10 sorts before position 2 as text.
    EXPECT_EQ(names(attachments.added), (Lines{"#10", "#3", "#4", "#5", "#6", "#7", "#8", "#9"}));
    // The unnamed attachments at positions 1 and 2 match their counterparts and are equal, so only
    // eyes has lines. The flag value 0x10000 is printed in decimal as 65536.
    EXPECT_EQ(changes(attachments),
              (Lines{"eyes | parent_bone: head -> None",
                     "eyes | local_transform: (1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0) -> "
                     "(1.0, 0.0, 0.0, 2.5, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0)",
                     "eyes | flags: 0 -> 65536"}));
}

TEST(CompareSections, HitboxesOfAnUnnamedSetAreKeyedByItsIndexAndTheirPositions) {
    ComparedModel old_model = small_character();
    // A zero name offset leaves the set unnamed, and its index 0 then stands in for the name in
    // the hitbox keys.
    old_model.hitbox_sets[0].raw_name_offset = 0;
    old_model.hitbox_sets[0].hitboxes = {testing::hitbox(1), testing::hitbox(2)};
    // Copied after the set has lost its name and received its two hitboxes, so both models share
    // that state and differ only by the edits that follow.
    ComparedModel new_model = old_model;
    new_model.hitbox_sets[0].hitboxes.push_back(testing::hitbox(2));
    new_model.hitbox_sets[0].hitboxes[1].bbmax = {0.5f, 1, 1};
    new_model.hitbox_sets[0].hitboxes[1].group = 4;
    const DiffReport report = compare_models(old_model, new_model);
    const SectionDiff& hitboxes = section(report, SectionKey::hitboxes);
    // An added item is shown by its display name, with the position as #2, while the changed lines
    // below print the identity, with the position as a bare 1.
    EXPECT_EQ(names(hitboxes.added), (Lines{"#0 / #2"}));
    EXPECT_EQ(changes(hitboxes), (Lines{"#0 / 1 | group: 0 -> 4",
                                        "#0 / 1 | bounds: ((0.0, 0.0, 0.0), (0.0, 0.0, 0.0)) -> "
                                        "((0.0, 0.0, 0.0), (0.5, 1.0, 1.0))"}));
}

TEST(CompareSections, AnIkChainThatLosesItsLastLinkIsOneLinksChange) {
    ComparedModel changed = small_character();
    // Dropping the last link leaves bones 0 and 1, root and spine. The whole list is one value, so
    // a lost link gives a single change with both lists.
    changed.ik_chains[0].link_bones = {0, 1};
    // The four-bone model has no bone 77. The arm chain is still listed as added, under its name.
    changed.ik_chains.push_back(testing::ik_chain("arm", {1, 77}));
    const DiffReport report = compare_models(small_character(), changed);
    const SectionDiff& chains = section(report, SectionKey::ik_chains);
    EXPECT_EQ(names(chains.added), (Lines{"arm"}));
    EXPECT_EQ(changes(chains), (Lines{"neck | links: ('root', 'spine', 'head') -> ('root', 'spine')"}));
}

TEST(CompareSections, BodygroupsReportMembersAddedAndRemovedByMemberIdentity) {
    ComparedModel changed = small_character();
    changed.bodyparts[0].models.push_back(testing::bodypart_model("arm"));
    // Without a name the member falls back to its position as identity. The same model therefore
    // counts as body_ref removed and position 0 added, next to the appended arm.
    changed.bodyparts[0].models[0].name = "";  // the reference model loses its name: positional 0
    const DiffReport report = compare_models(small_character(), changed);
    EXPECT_EQ(changes(section(report, SectionKey::bodygroups)),
              (Lines{"body | members_added: [] -> [('named', 'arm'), ('positional', 0)]",
                     "body | members_removed: [('named', 'body_ref')] -> []"}));
}

TEST(CompareSections, SkinsReportTheFamilyCountFirstAndMeshMaterialsByMeshKey) {
    ComparedModel changed = small_character();
    changed.skins.num_skin_families = 3;
    // Three families of two entries. The default material is looked up through the first family,
    // {1, 0}: mesh 0 moves from texture 0 (skin) to texture 1 (eyes), and mesh 1 the other way
    // round.
    changed.skins.entries = {1, 0, 0, 0, 1, 1};
    changed.bodyparts[0].models[0].meshes.push_back(testing::mesh(1));  // one side only: not reported
    const DiffReport report = compare_models(small_character(), changed);
    const SectionDiff& skins = section(report, SectionKey::skins);
    // The family count line stands first regardless of text order, followed by the meshes under
    // bodypart, model and mesh index.
    EXPECT_EQ(changes(skins), (Lines{"(skin family count) | num_skin_families: 1 -> 3",
                                     "body / body_ref / 0 | default_skin_material: skin -> eyes",
                                     "body / body_ref / 1 | default_skin_material: eyes -> skin"}));
    EXPECT_TRUE(skins.added.empty());
    EXPECT_TRUE(skins.removed.empty());
}

TEST(CompareSections, ALaterBodypartOfTheSameNameReplacesMeshesInSkinsAndIsAmbiguousInBodygroups) {
    ComparedModel old_model = small_character();
    // Mesh 0 of the second body uses material 1, which is eyes, while mesh 0 of the first uses
    // skin. The two bodyparts share their names, so they also share the mesh key.
    old_model.bodyparts.push_back(testing::bodypart("body", {testing::bodypart_model("body_ref", {testing::mesh(1)})}));
    ComparedModel new_model = small_character();
    const DiffReport report = compare_models(old_model, new_model);
    EXPECT_EQ(section(report, SectionKey::bodygroups).ambiguous_identity_count, 1);
    // Old mesh 0 resolves through the later bodypart to "eyes".
    EXPECT_EQ(changes(section(report, SectionKey::skins)),
              (Lines{"body / body_ref / 0 | default_skin_material: eyes -> skin"}));
}

TEST(CompareSections, MaterialsListAddedAndRemovedTexturesAndCountDuplicates) {
    ComparedModel changed = small_character();
    // skin is doubled on the new side, so it is counted as ambiguous and appears in neither list,
    // although the old model has it too. eyes is gone and teeth is new.
    changed.textures = {testing::texture("skin"), testing::texture("skin"), testing::texture("teeth")};
    const DiffReport report = compare_models(small_character(), changed);
    const SectionDiff& materials = section(report, SectionKey::materials);
    EXPECT_EQ(names(materials.added), (Lines{"teeth"}));
    EXPECT_EQ(names(materials.removed), (Lines{"eyes"}));
    EXPECT_EQ(materials.ambiguous_identity_count, 1);
}

TEST(CompareSections, ARealThatIsNotANumberMakesARecordChangedAgainstItself) {
    ComparedModel model = small_character();
    // A NaN is unequal to itself, so the same model on both sides still gives a changed range
    // whose two texts are identical.
    model.blueprint.flexcontrollers[0].max = std::numeric_limits<float>::quiet_NaN();
    const DiffReport report = compare_models(model, model);
    EXPECT_EQ(changes(section(report, SectionKey::raw_flex)), (Lines{"blink | range: (0.0, nan) -> (0.0, nan)"}));
}

// One pair of model versions with the reason expected for each section. reasons is read by section
// index, so it needs as many entries as SECTION_ORDER.
struct ReasonCase {
    const char* label;
    std::int32_t old_version;
    std::int32_t new_version;
    std::vector<std::string> reasons;  // per section in order; empty text: comparable
};

TEST(CompareSections, VersionGatesGiveEachSectionItsCheckReason) {
    const std::string old48 = "old model: unsupported_version (v48)";
    const std::string new46 = "new model: unsupported_version (v46)";
    const std::string old47 = "old model: unsupported_version (v47)";
    // The version gates differ by section. Version 48 passes for the first six sections,
    // attachments included, and fails for the last five. Version 46 passes only for the first
    // five, so attachments drops out as well. Version 47 fails for all eleven.
    const std::vector<ReasonCase> cases = {
        {"48 against 49", 48, 49, {"", "", "", "", "", "", old48, old48, old48, old48, old48}},
        {"49 against 46", 49, 46, {"", "", "", "", "", new46, new46, new46, new46, new46, new46}},
        {"47 against 49", 47, 49, std::vector<std::string>(11, old47)},
    };
    for (const auto& c : cases) {
        ComparedModel old_model = small_character();
        ComparedModel new_model = small_character();
        old_model.blueprint.version = c.old_version;
        new_model.blueprint.version = c.new_version;
        const DiffReport report = compare_models(old_model, new_model);
        for (std::size_t i = 0; i < SECTION_ORDER.size(); ++i) {
            const SectionDiff& diff = report.sections[i].second;
            EXPECT_EQ(diff.comparable(), c.reasons[i].empty()) << c.label << " " << section_key_text(SECTION_ORDER[i]);
            // For a comparable section the expected reason is the empty text, so this also checks
            // that no reason is left behind.
            EXPECT_EQ(diff.reason, c.reasons[i]) << c.label << " " << section_key_text(SECTION_ORDER[i]);
        }
    }
}

TEST(CompareSections, IncompleteFlexDataStopsOnlyTheFlexSectionsAndTheFlexOverlap) {
    ComparedModel damaged = small_character();
    std::string bytes = compared_model_bytes(damaged);
    // The count is patched in the finished bytes, where it claims 1000 controls that the file has
    // no room for. The table then runs out of bounds.
    testing::overwrite_i32(bytes, testing::hdr::NUMFLEXCONTROLLERUI, 1000);
    const DiffReport report =
        build_diff_report(testing::snapshot_of("old.mdl", compared_model_bytes(small_character())),
                          testing::snapshot_of("new.mdl", bytes));
    const std::string reason = "new model: flex data incomplete (flexcontrollerui:out_of_bounds)";
    EXPECT_EQ(section(report, SectionKey::flex_ui).reason, reason);
    // Raw controllers have a table of their own, yet both flex sections depend on the flex data as
    // a whole and give the same reason.
    EXPECT_EQ(section(report, SectionKey::raw_flex).reason, reason);
    EXPECT_EQ(report.flex_ui_overlap.reason, reason);
    EXPECT_FALSE(report.flex_ui_overlap.comparable());
    EXPECT_TRUE(section(report, SectionKey::bones).comparable());
    EXPECT_TRUE(report.bone_overlap.comparable());
    // The rest of the model could still be read, so the status is incomplete and not failed, and
    // the bone sections remain comparable.
    EXPECT_EQ(report.new_extraction_status, scan::PARSE_STATUS_INCOMPLETE);
}

TEST(CompareSections, UnreadableFilesNameTheOldModelOnly) {
    // Neither file exists. The old model is the one named in the reasons, even though the new one
    // fails in the same way.
    const DiffReport report = diff_models("/nonexistent/old.mdl", "/nonexistent/new.mdl");
    const std::string failed = "old model: extraction_failed (bones: Path does not exist or is not a regular file)";
    const std::string unavailable =
        "old model: table_unavailable (unreadable: Path does not exist or is not a regular file)";
    for (const auto& [key, diff] : report.sections) {
        // The first five sections report a failed extraction; the other six report a table that is
        // unavailable. Both texts end with the same cause.
        const bool model_report_side = key == SectionKey::bones || key == SectionKey::hierarchy ||
                                       key == SectionKey::procedural || key == SectionKey::flex_ui ||
                                       key == SectionKey::raw_flex;
        EXPECT_EQ(diff.reason, model_report_side ? failed : unavailable) << section_key_text(key);
    }
    EXPECT_EQ(report.bone_overlap.reason, failed);
    // Nothing was read, so version and digest are empty optionals and not zero or an empty text.
    EXPECT_FALSE(report.old_version.has_value());
    EXPECT_FALSE(report.old_sha256.has_value());
    EXPECT_EQ(report.old_extraction_status, scan::PARSE_STATUS_FAILED);
}

}  // namespace
}  // namespace korvel::compare

/*
 * Builds model images in memory, damages chosen header fields or names, and checks the report's
 * status, error texts, records and literals. Bytes become a ModelFile, from which
 * build_model_report makes a report, or build_model_report_view a view over a text arena the
 * caller provides. Bones are read before flexes: a failure in the header or bones ends the report,
 * while a failure in the flex tables leaves a usable one with the status incomplete. One test
 * reads many models into the same report and tables, as those may be reused from model to model.
 */
#include "scan/model_report.h"

#include "support/model_builder.h"

#include "fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel::scan {
namespace {

using fixtures::bone;
using fixtures::controller;
using fixtures::mono;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ModelSpec;

// The ModelFile is gone when this returns, so the report has to own whatever the tests look at
// afterwards.
ModelReport report_of(const std::string& bytes) { return build_model_report(mdl::model_from_bytes("m.mdl", bytes)); }

// The base that the other tests damage. Its indexes rely on the order of the vectors: jaw hangs
// from bone 0, blink uses controllers 0 and 1, and smile uses controller 2.
ModelSpec face_model() {
    ModelSpec blueprint;
    blueprint.name = "face";
    blueprint.bones = {bone("root"), bone("jaw", 0)};
    blueprint.flexcontrollers = {controller("blink_left"), controller("blink_right"), controller("smile")};
    blueprint.flexcontrollerui = {fixtures::stereo("blink", 0, 1), mono("smile", 2)};
    return blueprint;
}

TEST(ModelReport, EachParseStatusHasItsReportText) {
    const std::vector<std::pair<ParseStatus, std::string_view>> texts = {
        {PARSE_STATUS_OK, "ok"},
        {PARSE_STATUS_INCOMPLETE, "incomplete"},
        {PARSE_STATUS_UNSUPPORTED_VERSION, "unsupported_version"},
        {PARSE_STATUS_FAILED, "failed"},
    };
    for (const auto& [status, text] : texts) {
        EXPECT_EQ(parse_status_text(status), text);
    }
}

TEST(ModelReport, CleanModelIsOkWithEveryRecord) {
    const ModelReport report = report_of(testing::build_model(face_model()));
    EXPECT_EQ(report.parse_status, PARSE_STATUS_OK);
    EXPECT_EQ(report.status_detail, "ok");
    EXPECT_TRUE(report.ok());
    EXPECT_TRUE(report.usable());
    EXPECT_THAT(report.errors, IsEmpty());
    EXPECT_EQ(report.source_path, "m.mdl");
    EXPECT_EQ(report.model_name, "face");
    EXPECT_EQ(report.mdl_version, 49);
    ASSERT_EQ(report.bones.size(), 2U);
    EXPECT_EQ(report.bones[1].parent_name, "root");
    EXPECT_EQ(report.bones[1].proctype_symbol, "NONE");
    EXPECT_TRUE(report.has_flexcontrollerui_table);
    ASSERT_EQ(report.flex_ui_controls.size(), 2U);
    EXPECT_TRUE(report.flex_ui_controls[0].stereo);
    // A stereo control fills the left and right indexes, and a mono control fills an index of its
    // own.
    EXPECT_EQ(report.flex_ui_controls[0].left_controller_index, 0);
    EXPECT_EQ(report.flex_ui_controls[0].right_controller_index, 1);
    EXPECT_EQ(report.flex_ui_controls[1].mono_controller_index, 2);
    EXPECT_EQ(report.flex_ui_controls[1].remap_type_symbol, "PASSTHRU");
    ASSERT_EQ(report.raw_flex_controllers.size(), 3U);
    EXPECT_EQ(report.raw_flex_controllers[2].name, "smile");
    EXPECT_EQ(report.raw_flex_controllers[2].type, "default");
    EXPECT_THAT(report.audit_bone_literals(), ElementsAre("root", "jaw"));
    // Flex literals are taken from the UI controls, so the raw names blink_left and blink_right
    // are absent.
    EXPECT_THAT(report.audit_flex_literals(), ElementsAre("blink", "smile"));
}

TEST(ModelReport, EmptyModelIsOkWithoutUiTable) {
    const ModelReport report = report_of(testing::build_model(ModelSpec{}));
    EXPECT_EQ(report.parse_status, PARSE_STATUS_OK);
    EXPECT_THAT(report.bones, IsEmpty());
    EXPECT_THAT(report.flex_ui_controls, IsEmpty());
    // The flag is also false when the table is there but broken, so the status is needed to tell
    // the two apart.
    EXPECT_FALSE(report.has_flexcontrollerui_table);
}

TEST(ModelReport, HeaderAndBoneFailuresStopBeforeFlexes) {
    ModelSpec v47 = face_model();
    v47.version = 47;
    const ModelReport unsupported = report_of(testing::build_model(v47));
    EXPECT_EQ(unsupported.parse_status, PARSE_STATUS_UNSUPPORTED_VERSION);
    EXPECT_FALSE(unsupported.usable());
    // The version is judged after the header is read, so the version and the model name are still
    // reported although no bone is.
    EXPECT_EQ(unsupported.mdl_version, 47);
    EXPECT_EQ(unsupported.model_name, "face");
    EXPECT_THAT(unsupported.bones, IsEmpty());
    EXPECT_THAT(unsupported.errors, ElementsAre("bones:unsupported_version"));
    // Searching backwards from position 0 can match just at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(unsupported.status_detail.rfind("bones: ", 0), 0U);

    // A hundred bytes are enough for the header's length check, so what fails is the signature.
    const ModelReport foreign = report_of(std::string(100, 'x'));
    EXPECT_EQ(foreign.parse_status, PARSE_STATUS_FAILED);
    EXPECT_THAT(foreign.errors, ElementsAre("bones:not_mdl"));
    EXPECT_EQ(foreign.status_detail, "bones: First 4 bytes are not a recognized Source MDL signature");
    EXPECT_EQ(foreign.mdl_version, std::nullopt);

    testing::ByteImage image = testing::start_model(face_model());
    // The count is patched in before the image is finished. A negative count must be caught as
    // such and not be used to size or walk the table.
    image.put_i32(testing::hdr::NUMBONES, -1);
    const ModelReport bad_count = report_of(image.finish());
    EXPECT_EQ(bad_count.parse_status, PARSE_STATUS_FAILED);
    EXPECT_THAT(bad_count.errors, ElementsAre("bones:invalid_bone_count"));
    EXPECT_THAT(bad_count.raw_flex_controllers, IsEmpty());
}

TEST(ModelReport, MissingFile) {
    // An unreadable path gives a failed report that still names the file. It does not throw.
    const ModelReport report = build_model_report(std::filesystem::path("/nonexistent/x.mdl"));
    EXPECT_EQ(report.parse_status, PARSE_STATUS_FAILED);
    EXPECT_EQ(report.source_path, "/nonexistent/x.mdl");
    EXPECT_THAT(report.errors, ElementsAre("bones:unreadable"));
}

TEST(ModelReport, FileTooShortForFlexHeaderIsIncomplete) {
    // One bone placed inside the header region, naming itself with the
    // internal name; the file ends before the flex header fields.
    testing::ByteImage image = testing::start_model(face_model());
    std::string bytes = image.finish().substr(0, 380);
    testing::ByteImage shortened;
    shortened.append(bytes);
    // These fields are patched after the cut, and all of them lie within the 380 bytes that are
    // left.
    shortened.put_i32(testing::hdr::NUMBONES, 1);
    shortened.put_i32(testing::hdr::BONEINDEX, 164);
    // A name offset counts from the start of its own record, so 164 + (12 - 164) = 12, the place
    // of the internal name. That is why the bone is called face below.
    shortened.put_i32(164, 12 - 164);
    shortened.put_i32(168, -1);
    const ModelReport report = report_of(shortened.finish());
    EXPECT_EQ(report.parse_status, PARSE_STATUS_INCOMPLETE);
    // The bones were read in full, so the report can still be used although the flex tables could
    // not be reached.
    EXPECT_TRUE(report.usable());
    EXPECT_EQ(report.status_detail, "flexes:truncated");
    EXPECT_THAT(report.errors, ElementsAre("flexes:truncated"));
    EXPECT_THAT(report.audit_bone_literals(), ElementsAre("face"));
}

// The scan's readers build each model's report into the report and the
// tables of the model they read before: nothing of that model may remain.
TEST(ModelReport, AReportBuiltIntoTheLastOnesRoomIsTheFreshReport) {
    // With 32 bones this model leaves more rows behind than any later one fills, so a table that
    // is not cut back would show old bones.
    ModelSpec large = face_model();
    for (int i = 0; i < 30; ++i) {
        large.bones.push_back(bone("extra" + std::to_string(i), i % 2));
    }
    // Bone 5 is extra3, since root and jaw take the first two places. Its name offset points
    // before the start of the file.
    large.bones[5].raw_name_offset = -100000;
    large.flexdesc = {"a", "b", "c"};
    // Anomalies on the first records, where the next model's clean records go.
    ModelSpec early = face_model();
    early.bones[1].raw_name_offset = -100000;
    early.flexcontrollers[0].raw_name_offset = -100000;
    early.flexcontrollerui[0].raw_name_offset = -100000;
    early.flexcontrollerui[1].remap = 7;  // no such remap type
    // A root where the last model had a child, mono where it was stereo and
    // the other way round, then an nway control, each followed by the plain
    // face model.
    ModelSpec swapped = face_model();
    swapped.bones = {bone("root"), bone("jaw")};
    swapped.flexcontrollerui = {mono("smile", 2), fixtures::stereo("blink", 0, 1)};
    ModelSpec nway = face_model();
    nway.flexcontrollerui[0] = mono("mouth", 2);
    // An nway control uses three controller slots, so the plain model read next has to clear the
    // ones it does not use.
    nway.flexcontrollerui[0].remap = 2;
    nway.flexcontrollerui[0].controller1 = 0;
    nway.flexcontrollerui[0].controller2 = 1;
    ModelSpec v47 = face_model();
    v47.version = 47;
    testing::ByteImage ui_broken(0);
    ui_broken.append(testing::build_model(face_model()));
    ui_broken.put_i32(testing::hdr::FLEXCONTROLLERUIINDEX, 1 << 30);
    // The order is what is tested, because each model is read into what the one before it left.
    // The large model comes before the plain, the unsupported and the early ones, and the text
    // that is no model follows a good one, so a status or row that is not reset meets a model it
    // does not fit.
    const std::vector<std::string> models = {
        testing::build_model(large),        testing::build_model(face_model()), std::string(100, 'x'),
        testing::build_model(large),        testing::build_model(v47),          ui_broken.finish(),
        testing::build_model(large),        testing::build_model(early),        testing::build_model(face_model()),
        testing::build_model(swapped),      testing::build_model(face_model()), testing::build_model(nway),
        testing::build_model(face_model()), testing::build_model(ModelSpec{}),
    };
    // These five live across the whole loop, while the model and its arena are new on each turn.
    // Anything kept from an earlier turn would refer to a model that no longer exists.
    ModelReportView report;
    ReaderTables tables;
    std::vector<ControlRef> order;
    mdl::BoneTableView bones;
    mdl::FlexTablesView flexes;
    for (std::size_t i = 0; i < models.size(); ++i) {
        const mdl::ModelFile model = mdl::model_from_bytes("m" + std::to_string(i) + ".mdl", models[i]);
        common::TextArena decoded;
        build_model_report_view(model, decoded, report, tables);
        identity_order(report, order);
        common::TextArena fresh_decoded;
        const ModelReportView fresh = build_model_report_view(model, fresh_decoded);
        // Both sides are compared as owned values, the reused report against one built from
        // nothing.
        EXPECT_EQ(owned(report), owned(fresh)) << "model " << i;
        EXPECT_EQ(order, identity_order(fresh)) << "model " << i;
        // The readers on their own, whatever the header gate says.
        mdl::read_bone_table(model, decoded, bones);
        mdl::read_flex_tables(model, decoded, flexes);
        EXPECT_EQ(mdl::owned(bones), mdl::extract_bones(model)) << "model " << i;
        EXPECT_EQ(mdl::owned(flexes), mdl::extract_flexes(model)) << "model " << i;
    }
}

// The scan lists a model's controls in this order, so a slip here reorders
// or duplicates every per-model list it prints.
TEST(ModelReport, IdentityOrderSortsByLiteralThenTypeAndKeepsTheFirstRecordOfEach) {
    ModelSpec blueprint;
    // Bone 3 repeats the name of bone 1, bone 4 has no name, and Arm differs from arm in case
    // alone.
    blueprint.bones = {bone("root"), bone("arm", 0), bone("Arm", 0), bone("arm", 1), bone("", 0)};
    blueprint.flexcontrollers = {controller("c")};
    blueprint.flexcontrollerui = {mono("blink", 0), mono("arm", 0), mono("blink", 0)};
    const mdl::ModelFile model = mdl::model_from_bytes("m.mdl", testing::build_model(blueprint));
    common::TextArena decoded;
    const ModelReportView report = build_model_report_view(model, decoded);
    ASSERT_TRUE(report.ok());
    std::vector<std::pair<std::string_view, int>> order;
    for (const ControlRef& control : identity_order(report)) {
        const bool is_bone = control.kind == ControlKind::bone;
        const auto at = static_cast<std::size_t>(control.index);
        // Flex indexes are raised by 100 so that one number tells both the kind and the record.
        order.emplace_back(is_bone ? *report.bones[at].name : *report.flex_ui_controls[at].name,
                           is_bone ? control.index : 100 + control.index);
    }
    // Capitals sort first by byte, and a bone comes before a flex control of the same name. The
    // second arm bone, the second blink and the unnamed bone are dropped, which leaves five of the
    // eight records.
    EXPECT_THAT(order, ElementsAre(std::pair<std::string_view, int>{"Arm", 2}, std::pair<std::string_view, int>{"arm", 1},
                                   std::pair<std::string_view, int>{"arm", 101},
                                   std::pair<std::string_view, int>{"blink", 100},
                                   std::pair<std::string_view, int>{"root", 0}));

    ModelReportView incomplete = report;
    incomplete.parse_status = PARSE_STATUS_INCOMPLETE;  // its flex data proves nothing
    // Without the two flex entries, the bones Arm, arm and root remain.
    EXPECT_EQ(identity_order(incomplete).size(), 3U);
    incomplete.parse_status = PARSE_STATUS_FAILED;
    EXPECT_THAT(identity_order(incomplete), IsEmpty());
}

TEST(ModelReport, EachBrokenControlTableIsRecordedUiFirst) {
    testing::TableOffsets offsets;
    const std::string bytes = testing::build_model(face_model(), &offsets);

    testing::ByteImage ui_out(0);
    ui_out.append(bytes);
    // An offset of 1 << 30 lies far beyond the end of this small image, so the table is out of
    // bounds.
    ui_out.put_i32(testing::hdr::FLEXCONTROLLERUIINDEX, 1 << 30);
    const ModelReport ui_broken = report_of(ui_out.finish());
    EXPECT_EQ(ui_broken.parse_status, PARSE_STATUS_INCOMPLETE);
    EXPECT_EQ(ui_broken.status_detail, "flexcontrollerui:out_of_bounds");
    EXPECT_THAT(ui_broken.flex_ui_controls, IsEmpty());
    EXPECT_FALSE(ui_broken.has_flexcontrollerui_table);
    // The controllers have a table of their own, which is still read when the one for the UI is
    // broken.
    EXPECT_EQ(ui_broken.raw_flex_controllers.size(), 3U);

    testing::ByteImage both(0);
    both.append(bytes);
    both.put_i32(testing::hdr::NUMFLEXCONTROLLERUI, -5);
    both.put_i32(testing::hdr::FLEXCONTROLLERINDEX, -8);
    const ModelReport both_broken = report_of(both.finish());
    // The detail joins the errors with a semicolon, in the order they are recorded. A negative
    // count and a negative offset are told apart by their texts.
    EXPECT_EQ(both_broken.status_detail, "flexcontrollerui:invalid_count; flexcontrollers:out_of_bounds");
    EXPECT_THAT(both_broken.errors, ElementsAre("flexcontrollerui:invalid_count", "flexcontrollers:out_of_bounds"));
    EXPECT_EQ(both_broken.bones.size(), 2U);
}

TEST(ModelReport, BrokenDescriptionTableIsNotConsulted) {
    testing::ModelSpec blueprint = face_model();
    blueprint.flexdesc = {"a", "b"};
    testing::ByteImage image(0);
    image.append(testing::build_model(blueprint));
    // The same offset makes a model incomplete when it is set for the UI table. Here the status
    // stays ok, because the report does not depend on the descriptions.
    image.put_i32(testing::hdr::FLEXDESCINDEX, 1 << 30);
    EXPECT_EQ(report_of(image.finish()).parse_status, PARSE_STATUS_OK);
}

TEST(ModelReport, UnreliableNamesStayInRecordsButNotInLiterals) {
    ModelSpec blueprint;
    blueprint.bones = {bone("dup"), bone("dup", 0), bone("", 0), bone("x")};
    blueprint.bones[3].raw_name_offset = -100000;
    blueprint.flexcontrollerui = {mono("", 0), mono("ok_name", 0)};
    const ModelReport report = report_of(testing::build_model(blueprint));
    ASSERT_EQ(report.bones.size(), 4U);
    // An empty name is reported as no name, not as an empty string.
    EXPECT_EQ(report.bones[2].name, std::nullopt);
    EXPECT_THAT(mdl::anomaly_texts(report.bones[3].anomalies), ::testing::Contains("invalid_name_offset"));
    // Repeated names stay in this list. Dropping them is left to identity_order.
    EXPECT_THAT(report.audit_bone_literals(), ElementsAre("dup", "dup"));
    EXPECT_THAT(report.audit_flex_literals(), ElementsAre("ok_name"));
}

TEST(ModelReport, UnterminatedBoneNameKeepsTextButIsNotALiteral) {
    testing::ByteImage image = testing::start_model(ModelSpec{});
    const std::int64_t table = testing::add_bones(image, {bone("ignored")});
    // This must be the last write before finish, since bytes added later could end the name. It
    // also replaces the name the bone was built with.
    image.name_ref_unterminated(table, table, "tail_name");
    const ModelReport report = report_of(image.finish());
    ASSERT_EQ(report.bones.size(), 1U);
    // The text is kept for display, but its end is uncertain, so it must not count as a control
    // name.
    EXPECT_TRUE(report.bones[0].name.has_value());
    EXPECT_THAT(mdl::anomaly_texts(report.bones[0].anomalies), ::testing::Contains("unterminated_name"));
    EXPECT_FALSE(report.bones[0].has_usable_literal());
    EXPECT_THAT(report.audit_bone_literals(), IsEmpty());
}

TEST(ModelReport, ProceduralTypesAndFlags) {
    ModelSpec blueprint;
    blueprint.bones = {bone("jiggle"), bone("odd")};
    blueprint.bones[0].flags = 0x4 | 0x100;
    blueprint.bones[0].proctype = 5;
    blueprint.bones[1].proctype = 9;
    const ModelReport report = report_of(testing::build_model(blueprint));
    ASSERT_EQ(report.bones.size(), 2U);
    EXPECT_EQ(report.bones[0].proctype_symbol, "JIGGLE");
    EXPECT_TRUE(report.bones[0].is_jiggle);
    EXPECT_TRUE(report.bones[0].is_procedural);
    EXPECT_THAT(report.bones[0].flag_names(), ElementsAre("BONE_ALWAYS_PROCEDURAL", "BONE_USED_BY_HITBOX"));
    // A number without a symbol is still procedural because it is not zero. The test sets no flag
    // on this bone, so the answer rests on proctype.
    EXPECT_EQ(report.bones[1].proctype_symbol, "UNKNOWN");
    EXPECT_TRUE(report.bones[1].is_procedural);
    EXPECT_FALSE(report.bones[1].is_jiggle);
}

}  // namespace
}  // namespace korvel::scan

/*
 * Checks how flex descriptions, flex controllers and the UI controls that point at controllers are
 * read from MDL bytes. Tests typically start from face_spec, add controls or damage counts and
 * offsets, and pass the built bytes through flexes_of. The damage shows three levels of failure:
 * an anomaly on one record, a status on one table, and a status on the whole result with no tables
 * at all. UI records depend on the controller table, so when that is refused or empty their
 * references stay unresolved even though the UI table itself is fine.
 */
#include "mdl/flexes.h"
#include "mdl/bones.h"
#include "support/model_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::mdl {
namespace {

using testing::build_model;
using testing::ByteImage;
using testing::FlexControllerSpec;
using testing::FlexUISpec;
using testing::ModelSpec;
using testing::TableOffsets;
namespace hdr = testing::hdr;

using Strings = std::vector<std::string>;
using Index = std::optional<std::int64_t>;

FlexControllerSpec controller(std::string name, float min = 0.0f, float max = 1.0f, std::string type = "default") {
    FlexControllerSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.type = std::move(type);
    blueprint.min = min;
    blueprint.max = max;
    return blueprint;
}

// The three numbers are controller slots. c0 is the mono controller, or the left one when the
// stereo byte is not zero; c1 is the right one; c2 is the value controller, which matters only for
// REMAP_NWAY. An empty slot means that no controller is placed for it.
FlexUISpec ui(std::string name, std::uint8_t remap, std::uint8_t stereo, std::optional<std::int32_t> c0,
              std::optional<std::int32_t> c1 = {}, std::optional<std::int32_t> c2 = {}) {
    FlexUISpec blueprint;
    blueprint.name = std::move(name);
    blueprint.remap = remap;
    blueprint.stereo = stereo;
    blueprint.controller0 = c0;
    blueprint.controller1 = c1;
    blueprint.controller2 = c2;
    return blueprint;
}

// Five controllers: slot 0 to 4.
ModelSpec face_spec() {
    ModelSpec blueprint;
    blueprint.name = "face";
    blueprint.flexdesc = {"AU1", "AU2"};
    // The order matters, because tests refer to these by slot: 0 eyes_updown, 1 blink, 2
    // left_smile, 3 right_smile, 4 value.
    blueprint.flexcontrollers = {controller("eyes_updown", -45.0f, 45.0f, "eyes"), controller("blink"),
                                 controller("left_smile"), controller("right_smile"), controller("value", 0.0f, 0.1f)};
    return blueprint;
}

// No file is read here: "face.mdl" is just the path handed over along with the bytes.
FlexExtractionResult flexes_of(const std::string& bytes) { return extract_flexes(model_from_bytes("face.mdl", bytes)); }

// Returns a reference into the result, so the result must outlive it; a caller passing a temporary
// has to copy the record. The checks are EXPECTs because ASSERT needs a function returning void,
// and at(0) throws if the table is empty.
const FlexControllerUIRecord& only_ui(const FlexExtractionResult& result) {
    EXPECT_TRUE(result.flexcontrollerui.has_value());
    EXPECT_EQ(result.flexcontrollerui->entries.size(), 1u);
    return result.flexcontrollerui->entries.at(0);
}

TEST(Flexes, ReadsAllThreeTables) {
    ModelSpec blueprint = face_spec();
    // One control for each way of using the slots: blink has a mono controller, smile a left and
    // right pair, and eyes a mono controller plus a value controller in slot 4.
    blueprint.flexcontrollerui = {ui("blink", REMAP_PASSTHRU, 0, 1), ui("smile", REMAP_2WAY, 2, 2, 3),
                                  ui("eyes", REMAP_NWAY, 0, 0, {}, 4)};
    const FlexExtractionResult result = flexes_of(build_model(blueprint));

    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.message, "Flex tables processed");
    EXPECT_EQ(result.model_name, "face");
    EXPECT_EQ(result.version, 49);

    const auto& desc = *result.flexdesc;
    EXPECT_EQ(desc.status, TABLE_STATUS_OK);
    EXPECT_EQ(desc.message, "table bounds valid");
    EXPECT_EQ(desc.declared_count, 2);
    ASSERT_EQ(desc.entries.size(), 2u);
    EXPECT_EQ(desc.entries[1].index, 1);
    EXPECT_EQ(desc.entries[1].raw_name, "AU2");
    EXPECT_EQ(desc.entries[1].name, "AU2");

    const auto& controllers = *result.flexcontrollers;
    EXPECT_EQ(controllers.declared_count, 5);
    ASSERT_EQ(controllers.entries.size(), 5u);
    const FlexControllerRecord& eyes = controllers.entries[0];
    EXPECT_EQ(eyes.raw_type, "eyes");
    EXPECT_EQ(eyes.type, "eyes");
    EXPECT_EQ(eyes.name, "eyes_updown");
    EXPECT_EQ(eyes.min, -45.0);
    EXPECT_EQ(eyes.max, 45.0);
    EXPECT_TRUE(eyes.anomalies.empty());
    // The file stores a float, and 0.1f widened to double is not the double 0.1, so the expected
    // value has to take the same route.
    EXPECT_EQ(controllers.entries[4].max, static_cast<double>(0.1f));

    const auto& uis = result.flexcontrollerui->entries;
    ASSERT_EQ(uis.size(), 3u);
    EXPECT_EQ(uis[0].name, "blink");
    EXPECT_FALSE(uis[0].stereo);
    EXPECT_EQ(uis[0].remap_type_symbol, "PASSTHRU");
    // Without stereo, the first reference fills the mono index and the left one stays empty. A
    // stereo control does the reverse, as smile shows below.
    EXPECT_EQ(uis[0].mono_controller_index, 1);
    EXPECT_EQ(uis[0].left_controller_index, std::nullopt);
    EXPECT_TRUE(uis[0].anomalies.empty());

    EXPECT_TRUE(uis[1].stereo);  // a stereo byte of 2 counts
    EXPECT_EQ(uis[1].raw_remap_type, 1);
    EXPECT_EQ(uis[1].remap_type_symbol, "2WAY");
    EXPECT_EQ(uis[1].mono_controller_index, std::nullopt);
    EXPECT_EQ(uis[1].left_controller_index, 2);
    EXPECT_EQ(uis[1].right_controller_index, 3);
    EXPECT_TRUE(uis[1].anomalies.empty());

    EXPECT_EQ(uis[2].remap_type_symbol, "NWAY");
    EXPECT_EQ(uis[2].mono_controller_index, 0);
    // The value controller resolves independently of the mono one: slot 0 drives the control and
    // slot 4 supplies its value.
    EXPECT_EQ(uis[2].nway_value_controller_index, 4);
    EXPECT_TRUE(uis[2].anomalies.empty());
}

TEST(Flexes, EveryTableStatusHasItsText) {
    const std::vector<std::pair<TableStatus, std::string_view>> texts = {
        {TABLE_STATUS_OK, "ok"},
        {TABLE_STATUS_INVALID_COUNT, "invalid_count"},
        {TABLE_STATUS_OUT_OF_BOUNDS, "out_of_bounds"},
        {TableStatus::too_many_nested_records, "too_many_nested_records"},
    };
    for (const auto& [status, text] : texts) {
        EXPECT_EQ(status_text(status), text);
    }
}

// Damages the description count alone and expects the overall status and the other two tables to
// be unaffected. Callers must therefore look at the status of each table as well as that of the
// result.
TEST(Flexes, EachTableHasItsOwnStatus) {
    ByteImage image;
    image.put_bytes(0, build_model(face_spec()));
    // The count is overwritten after the build, so the tables keep their correct places and only
    // the header is wrong.
    image.put_i32(hdr::NUMFLEXDESC, -5);
    const FlexExtractionResult result = flexes_of(image.finish());

    EXPECT_EQ(result.status, STATUS_OK);
    EXPECT_EQ(result.flexdesc->status, TABLE_STATUS_INVALID_COUNT);
    EXPECT_EQ(result.flexdesc->message, "count=-5 is outside the sane range [0, 100000]");
    EXPECT_EQ(result.flexdesc->declared_count, -5);
    EXPECT_TRUE(result.flexdesc->entries.empty());
    EXPECT_EQ(result.flexcontrollers->status, TABLE_STATUS_OK);
    EXPECT_EQ(result.flexcontrollers->entries.size(), 5u);
    EXPECT_EQ(result.flexcontrollerui->status, TABLE_STATUS_OK);
    // An empty table is a success with its own message, so the message, not the status,
    // distinguishes it from a filled one.
    EXPECT_EQ(result.flexcontrollerui->message, "table is empty (count == 0)");
    EXPECT_EQ(result.flexcontrollerui->declared_count, 0);
    EXPECT_TRUE(result.flexcontrollerui->entries.empty());
}

TEST(Flexes, OutOfBoundsTableNamesItsRange) {
    ModelSpec blueprint = face_spec();
    blueprint.flexcontrollerui = {ui("smile", REMAP_NWAY, 1, 2, 3, 4)};
    TableOffsets offsets;
    ByteImage image;
    image.put_bytes(0, build_model(blueprint, &offsets));
    // 50000 is inside the sane range that ends at 100000, so the count passes and the bounds check
    // has to refuse it. At 20 bytes a record the table would span 1,000,000 bytes.
    image.put_i32(hdr::NUMFLEXCONTROLLERS, 50000);
    const std::string bytes = image.finish();
    const FlexExtractionResult result = flexes_of(bytes);

    const auto& controllers = *result.flexcontrollers;
    EXPECT_EQ(controllers.status, TABLE_STATUS_OUT_OF_BOUNDS);
    EXPECT_EQ(controllers.message, "table [" + std::to_string(offsets.flexcontrollers) + ", " +
                                       std::to_string(offsets.flexcontrollers + 50000 * 20) +
                                       ") does not fit within file of size " + std::to_string(bytes.size()));
    EXPECT_EQ(controllers.declared_count, 50000);
    EXPECT_TRUE(controllers.entries.empty());

    // With the controller table refused, no reference resolves.
    const FlexControllerUIRecord& entry = only_ui(result);
    EXPECT_EQ(entry.left_controller_index, std::nullopt);
    EXPECT_EQ(entry.right_controller_index, std::nullopt);
    EXPECT_EQ(entry.nway_value_controller_index, std::nullopt);
    // The anomalies come in a fixed order, left, right, then value, and each names the reference
    // that failed.
    EXPECT_EQ(anomaly_texts(entry.anomalies),
              (Strings{"unresolved_controller_reference:left", "unresolved_controller_reference:right",
                       "unresolved_controller_reference:nway_value"}));
}

TEST(Flexes, ReferencesResolveOnlyOnExactSlots) {
    ModelSpec blueprint = face_spec();
    blueprint.flexcontrollerui = {ui("probe", REMAP_PASSTHRU, 0, 0)};
    TableOffsets offsets;
    (void)build_model(blueprint, &offsets);
    // The first build serves only to learn where the tables lie. The offsets stay valid for the
    // later builds because just the value of one fixed-size field changes between them.
    const std::int64_t entry = offsets.flexcontrollerui;
    const std::int64_t table = offsets.flexcontrollers;

    struct Case {
        std::string label;
        std::int64_t target;
        // The expected slot, or empty when the target must not resolve.
        Index slot;
    };
    // Slots start every 20 bytes, so slot 4 starts at table + 80. An offset of 70 falls inside
    // slot 3 and must not be rounded to a neighbour, and 100 is the end of the table, not a slot.
    const std::vector<Case> cases = {
        {"first slot", table, 0},
        {"last slot", table + 4 * 20, 4},
        {"10 bytes into slot 3", table + 3 * 20 + 10, std::nullopt},
        {"just past the last slot", table + 5 * 20, std::nullopt},
        {"before the table", table - 20, std::nullopt},
        {"far before the file", -2000000000LL, std::nullopt},
    };
    for (const Case& c : cases) {
        // The stored reference counts from the start of the UI entry itself, so the entry's offset
        // is subtracted from the target. Even the farthest target, about -2,000,000,000, still
        // fits in 32 bits.
        blueprint.flexcontrollerui[0].raw_index0 = static_cast<std::int32_t>(c.target - entry);
        // The record is copied, not bound by reference, because the temporary result is gone after
        // this statement.
        const FlexControllerUIRecord record = only_ui(flexes_of(build_model(blueprint)));
        EXPECT_EQ(record.mono_controller_index, c.slot) << c.label;
        EXPECT_EQ(anomaly_texts(record.anomalies), c.slot ? Strings{} : Strings{"unresolved_controller_reference:mono"})
            << c.label;
    }
}

TEST(Flexes, EmptyControllerTableResolvesNothing) {
    ModelSpec blueprint;
    blueprint.flexcontrollerui = {ui("orphan", REMAP_PASSTHRU, 0, std::nullopt)};
    // A zero reference lands on the entry itself. With no controllers there is no slot it could
    // match.
    blueprint.flexcontrollerui[0].raw_index0 = 0;
    const FlexExtractionResult result = flexes_of(build_model(blueprint));
    EXPECT_EQ(result.flexcontrollers->message, "table is empty (count == 0)");
    EXPECT_EQ(anomaly_texts(only_ui(result).anomalies), Strings{"unresolved_controller_reference:mono"});
}

TEST(Flexes, RemapTypeDecidesWhetherTheValueControllerIsUsed) {
    ModelSpec blueprint = face_spec();
    // All three controls differ in how the third reference is treated: present but not wanted,
    // present with an unknown type, and wanted but missing.
    blueprint.flexcontrollerui = {ui("eyelid", REMAP_EYELID, 0, 1, {}, 4), ui("odd", 7, 1, 2, 3, 4),
                                  ui("nway_bad", REMAP_NWAY, 0, 1)};
    const auto result = flexes_of(build_model(blueprint));
    const auto& uis = result.flexcontrollerui->entries;
    ASSERT_EQ(uis.size(), 3u);

    EXPECT_EQ(uis[0].remap_type_symbol, "EYELID");
    EXPECT_EQ(uis[0].mono_controller_index, 1);
    // EYELID does not use a value controller, so the one given in slot 4 is neither resolved nor
    // reported.
    EXPECT_EQ(uis[0].nway_value_controller_index, std::nullopt);
    EXPECT_TRUE(uis[0].anomalies.empty());

    EXPECT_EQ(uis[1].raw_remap_type, 7);
    EXPECT_EQ(uis[1].remap_type_symbol, std::nullopt);
    EXPECT_EQ(uis[1].left_controller_index, 2);
    EXPECT_EQ(uis[1].right_controller_index, 3);
    // An unknown type costs only its symbol and the value controller. The left and right
    // references do not depend on the type and still resolve.
    EXPECT_EQ(uis[1].nway_value_controller_index, std::nullopt);
    EXPECT_EQ(anomaly_texts(uis[1].anomalies), Strings{"unknown_remap_type"});

    // No value controller was placed: its zero offset lands on the entry itself.
    EXPECT_EQ(uis[2].nway_value_controller_index, std::nullopt);
    EXPECT_EQ(anomaly_texts(uis[2].anomalies), Strings{"unresolved_controller_reference:nway_value"});
}

TEST(Flexes, NameAnomaliesHideTheDisplayText) {
    ModelSpec blueprint = face_spec();
    // The two offsets point far past the end and far before the start of the image, so both
    // directions are tried on one record.
    blueprint.flexcontrollers[1].raw_type_offset = 5000000;
    blueprint.flexcontrollers[1].raw_name_offset = -5000000;
    blueprint.flexcontrollerui = {ui("", 99, 0, 1), ui("tail", REMAP_PASSTHRU, 0, 1)};
    blueprint.flexcontrollerui[0].raw_name_offset = 1 << 30;
    TableOffsets offsets;
    // The image is put together step by step instead of through build_model, because it has to be
    // changed once more before finish.
    ByteImage image = testing::start_model(blueprint);
    (void)testing::add_bones(image, blueprint.bones);
    testing::add_flexes(image, blueprint, offsets);
    // A UI record is 20 bytes long, so this is the start of the second one.
    const std::int64_t tail_entry = offsets.flexcontrollerui + 20;
    // This must stay the last write before finish, as bytes added after it could supply the NUL
    // that the test needs to be missing.
    image.name_ref_unterminated(tail_entry, tail_entry, "tail_without_nul");
    const auto result = flexes_of(image.finish());

    const FlexControllerRecord& bad = result.flexcontrollers->entries.at(1);
    EXPECT_EQ(bad.raw_type, "");
    EXPECT_EQ(bad.type, std::nullopt);
    EXPECT_EQ(bad.raw_name, "");
    EXPECT_EQ(bad.name, std::nullopt);
    // One entry is for the type and one for the name. The text is the same, so it does not tell
    // which of the two failed.
    EXPECT_EQ(anomaly_texts(bad.anomalies), (Strings{"invalid_name_offset", "invalid_name_offset"}));
    // Bad text offsets leave the numeric fields of the record readable.
    EXPECT_EQ(bad.min, 0.0);

    const auto& uis = result.flexcontrollerui->entries;
    ASSERT_EQ(uis.size(), 2u);
    EXPECT_EQ(uis[0].name, std::nullopt);
    EXPECT_EQ(anomaly_texts(uis[0].anomalies), (Strings{"invalid_name_offset", "unknown_remap_type"}));
    EXPECT_EQ(uis[0].mono_controller_index, 1);
    // The raw text keeps what was read up to the end of the file, while the display name is
    // withheld because its end is not known.
    EXPECT_EQ(uis[1].raw_name, "tail_without_nul");
    EXPECT_EQ(uis[1].name, std::nullopt);
    EXPECT_EQ(anomaly_texts(uis[1].anomalies), Strings{"unterminated_name"});
}

TEST(Flexes, EmptyNamesAreTextNotAnomalies) {
    ModelSpec blueprint = face_spec();
    blueprint.flexdesc = {""};
    blueprint.flexcontrollerui = {ui("", REMAP_PASSTHRU, 0, 0)};
    const auto result = flexes_of(build_model(blueprint));
    // An empty string here means that a name was read and has no characters. A name that could not
    // be read is an empty optional instead, so callers must not treat the two alike.
    EXPECT_EQ(result.flexdesc->entries.at(0).name, "");
    EXPECT_TRUE(result.flexdesc->entries.at(0).anomalies.empty());
    EXPECT_EQ(only_ui(result).name, "");
    EXPECT_TRUE(only_ui(result).anomalies.empty());
}

TEST(Flexes, HeaderVersionAndLengthRefusals) {
    ModelSpec blueprint;
    blueprint.version = 47;
    const FlexExtractionResult v47 = flexes_of(build_model(blueprint));
    EXPECT_EQ(v47.status, STATUS_UNSUPPORTED_VERSION);
    EXPECT_EQ(v47.message,
              "Flex extraction is only supported for MDL versions {44, 46, 48, 49} in this "
              "milestone; this file is v47");
    EXPECT_EQ(v47.version, 47);
    // A refused file has no tables at all, which differs from a table that is present with zero
    // entries. Callers must test the optionals before using them.
    EXPECT_FALSE(v47.flexdesc || v47.flexcontrollers || v47.flexcontrollerui);

    blueprint.version = 46;
    EXPECT_EQ(flexes_of(build_model(blueprint)).status, STATUS_OK);

    // At 50 bytes the file fails the first length check, which needs 80, so not even a model name
    // can be reported.
    const FlexExtractionResult text = flexes_of(std::string(50, 'x'));
    EXPECT_EQ(text.status, STATUS_TRUNCATED);
    EXPECT_EQ(text.message, "File is only 50 bytes; the verified header region needs 80");
    EXPECT_EQ(text.model_name, std::nullopt);

    // 300 bytes: enough for the bone fields, not for the flex fields.
    blueprint.version = 49;
    // The cut falls between two needs: 300 bytes satisfy the bone reader, but the flex header
    // fields reach to byte 392. Each reader checks only the length it requires.
    const std::string short_file = build_model(blueprint).substr(0, 300);
    EXPECT_EQ(extract_bones(model_from_bytes("s.mdl", short_file)).status, STATUS_OK);
    const FlexExtractionResult truncated = flexes_of(short_file);
    EXPECT_EQ(truncated.status, STATUS_TRUNCATED);
    EXPECT_EQ(truncated.message, "File is only 300 bytes; need at least 392 to read the flex table header fields");
    // Name and version were already read from the header, so they are still reported with the
    // refusal.
    EXPECT_EQ(truncated.model_name, "synthetic.mdl");
    EXPECT_EQ(truncated.version, 49);
    EXPECT_FALSE(truncated.flexdesc.has_value());
}

TEST(Flexes, TableTheFileNoLongerHoldsIsAReadError) {
    ModelFile model = model_from_bytes("shrunk.mdl", build_model(face_spec()));
    // The model was loaded whole and loses its tables only now. The remaining bytes cover the
    // header and four more, so reading the records runs out of data, and that surfaces as an
    // exception, not as a status.
    model.bytes.resize(hdr::SIZE + 4);
    EXPECT_THROW((void)extract_flexes(model), ModelReadError);
}

TEST(Flexes, PathFormReadsTheFile) {
    testing::TempDir dir;
    ModelSpec blueprint = face_spec();
    blueprint.flexcontrollerui = {ui("blink", REMAP_PASSTHRU, 0, 1)};
    const auto path = dir.file("face.mdl", build_model(blueprint));
    const FlexExtractionResult result = extract_flexes(path);
    EXPECT_EQ(result.path, path);
    EXPECT_EQ(only_ui(result).mono_controller_index, 1);
    // A directory cannot be read as a model. The path form turns that into a status, so callers
    // need no handler for this case.
    EXPECT_EQ(extract_flexes(dir.path()).status, STATUS_UNREADABLE);
}

}  // namespace
}  // namespace korvel::mdl

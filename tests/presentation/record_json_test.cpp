/*
 * Guards against the written forms of a record drifting apart from its field list. Names alone are
 * compared in the first test: each record is default built, and its names are collected from the
 * field list through visit_fields, from the JSON object and from the comparison's record. All
 * three collectors return vectors, so a field in the wrong place fails just like one that is
 * absent. The lookup helpers walk down to nested records and throw when a step is not there. The
 * second test also checks two values that are worked out from the parent links.
 */
#include "presentation/record_json.h"

#include "compare/item_records.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvel::presentation {
namespace {

using common::Json;
using Names = std::vector<std::string>;

// The visitor gets each field's name and value and keeps the name. Its second parameter is generic
// because the fields of a record differ in type.
template <typename Record>
Names listed_names(const Record& record) {
    Names names;
    visit_fields(record, [&names](std::string_view name, const auto&) { names.emplace_back(name); });
    return names;
}

// Throws when the key is absent, which fails the test at that step. The result refers into the
// object passed in, so the JSON has to be kept in a variable while it is used.
const Json& member(const Json& object, std::string_view key) {
    for (const auto& [name, value] : std::get<Json::Object>(object.value())) {
        if (name == key) {
            return value;
        }
    }
    throw std::out_of_range(std::string(key));
}

// An empty array throws at at(0), so a test has to give each list it looks into at least one
// element.
const Json& first_of(const Json& object, std::string_view key) {
    return std::get<Json::Array>(member(object, key).value()).at(0);
}

// Names are gathered in the order in which the object holds them, which is what makes the order of
// the fields testable.
Names json_names(const Json& object) {
    Names names;
    for (const auto& [name, value] : std::get<Json::Object>(object.value())) {
        names.push_back(name);
    }
    return names;
}

Names value_names(const common::Record& record) {
    Names names;
    for (const auto& [name, value] : record.fields) {
        names.push_back(name);
    }
    return names;
}

// The comparison's counterpart of first_of: it finds the field, expects a sequence there and a
// record as its first item. Another kind of value throws from std::get.
const common::Record& first_record_of(const common::Record& record, std::string_view field) {
    for (const auto& [name, value] : record.fields) {
        if (name == field) {
            return std::get<common::Record>(std::get<common::Sequence>(value.data).items.at(0).data);
        }
    }
    throw std::out_of_range(std::string(field));
}

// Each record that both the inspect JSON and the comparison write: the JSON
// object, the comparison's item record and the record's field list name the
// same fields in the same order, nested records included.
TEST(RecordForms, JsonObjectsAndComparisonRecordsFollowTheFieldLists) {
    // One element per list is enough, since the field names do not depend on the values. Nested
    // lists need their element too, or the lookups for hitboxes and links would find nothing.
    mdl::RelationshipsResult relationships;
    relationships.attachments.resize(1);
    relationships.hitbox_sets.resize(1);
    relationships.hitbox_sets[0].hitboxes.resize(1);
    relationships.ik_chains.resize(1);
    relationships.ik_chains[0].links.resize(1);
    const Json relationships_json = to_json(relationships);
    // Refers into the vector, so hitbox_sets must not be resized from here on.
    const mdl::HitboxSetRecord& set = relationships.hitbox_sets[0];

    mdl::SurfaceMetadataResult surface;
    surface.textures.resize(1);
    surface.bodyparts.resize(1);
    surface.bodyparts[0].models.resize(1);
    surface.bodyparts[0].models[0].meshes.resize(1);
    const Json surface_json = to_json(surface);

    const auto attachment = compare::item_records(&relationships.attachments[0]);
    EXPECT_EQ(json_names(first_of(relationships_json, "attachments")), listed_names(relationships.attachments[0]));
    EXPECT_EQ(value_names(attachment.at(0)), listed_names(relationships.attachments[0]));

    // A hitbox is compared together with the set it belongs to, and its records come in that
    // order: the set at 0, the hitbox at 1.
    const auto hitbox = compare::item_records(compare::HitboxItem{&set, &set.hitboxes[0]});
    EXPECT_EQ(json_names(first_of(relationships_json, "hitbox_sets")), listed_names(set));
    EXPECT_EQ(value_names(hitbox.at(0)), listed_names(set));
    EXPECT_EQ(json_names(first_of(first_of(relationships_json, "hitbox_sets"), "hitboxes")),
              listed_names(set.hitboxes[0]));
    EXPECT_EQ(value_names(hitbox.at(1)), listed_names(set.hitboxes[0]));

    const mdl::IKChainRecord& chain = relationships.ik_chains[0];
    // Taken by value on purpose: at(0) refers into a temporary list that is gone at the end of the
    // statement.
    const auto chain_record = compare::item_records(&chain).at(0);
    EXPECT_EQ(json_names(first_of(relationships_json, "ik_chains")), listed_names(chain));
    EXPECT_EQ(value_names(chain_record), listed_names(chain));
    EXPECT_EQ(json_names(first_of(first_of(relationships_json, "ik_chains"), "links")), listed_names(chain.links[0]));
    EXPECT_EQ(value_names(first_record_of(chain_record, "links")), listed_names(chain.links[0]));

    const mdl::BodypartRecord& bodypart = surface.bodyparts[0];
    const auto bodypart_record = compare::item_records(&bodypart).at(0);
    const Json& bodypart_json = first_of(surface_json, "bodyparts");
    EXPECT_EQ(json_names(bodypart_json), listed_names(bodypart));
    EXPECT_EQ(value_names(bodypart_record), listed_names(bodypart));
    EXPECT_EQ(json_names(first_of(bodypart_json, "models")), listed_names(bodypart.models[0]));
    EXPECT_EQ(value_names(first_record_of(bodypart_record, "models")), listed_names(bodypart.models[0]));
    EXPECT_EQ(json_names(first_of(first_of(bodypart_json, "models"), "meshes")),
              listed_names(bodypart.models[0].meshes[0]));
    // Goes down two levels, from the bodypart to its first model and on to that model's first
    // mesh.
    EXPECT_EQ(value_names(first_record_of(first_record_of(bodypart_record, "models"), "meshes")),
              listed_names(bodypart.models[0].meshes[0]));

    EXPECT_EQ(json_names(first_of(surface_json, "textures")), listed_names(surface.textures[0]));
    EXPECT_EQ(value_names(compare::item_records(&surface.textures[0]).at(0)), listed_names(surface.textures[0]));
}

// A bone context writes its bones from their field list, with the ancestor
// paths it walks from the links in their place.
TEST(RecordForms, BoneContextBonesFollowTheirFieldList) {
    // Two bones make the shortest chain with an ancestor: bone 1 names bone 0 as its parent and
    // has depth 1. The expected paths, ["root"] and [0], are not set anywhere here, so they must
    // come from following that link.
    mdl::BoneContextResult context;
    context.bones.resize(2);
    context.bones[1].index = 1;
    context.bones[1].effective_parent_index = 0;
    context.bones[1].depth = 1;
    context.bones[0].name = "root";
    const Json json = to_json(context);
    const Json& child = std::get<Json::Array>(member(json, "bones").value()).at(1);
    EXPECT_EQ(json_names(child), listed_names(context.bones[1]));
    EXPECT_EQ(common::to_json_text(member(child, "ancestor_names"), 0), "[\"root\"]");
    EXPECT_EQ(common::to_json_text(member(child, "ancestor_indices"), 0), "[0]");
    EXPECT_EQ(json_names(json), listed_names(context));
}

}  // namespace
}  // namespace korvel::presentation

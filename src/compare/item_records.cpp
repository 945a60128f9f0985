/*
 * Turns a diff item into a short display name and into generic records. Both public functions
 * visit the item's variant, one with DisplayNameOf and one with RecordsOf. Records are built by
 * fields_record, which sends each field through the value_of overloads; a nested record goes back
 * through record_of, so the recursion ends at plain values.
 */
#include "compare/item_records.h"

#include "common/text_forms.h"
#include "mdl/relationships.h"
#include "mdl/surface_metadata.h"
#include "scan/model_report.h"

#include <array>
#include <string_view>

namespace korvel::compare {

using common::Record;
using common::Value;

namespace {

// Records nested in a field (a set's hitboxes, a chain's links, a bodypart's
// models and their meshes), defined below with the other records.
Value value_of(const mdl::HitboxRecord& hitbox);
// These overloads must stay declared ahead of the templates below. Argument-dependent lookup
// searches the records' own namespace, not this one, so sequence_of would otherwise miss them and
// fall to the generic template.
Value value_of(const mdl::IKLinkRecord& link);
Value value_of(const mdl::MeshRecord& mesh);
Value value_of(const mdl::ModelRecord& model);
Value value_of(const mdl::Anomaly& anomaly);

// A field's value: numbers, texts and truth values as they are, absent as
// absent, sequences (reals, texts, nested records) in round brackets.
template <typename T>
Value value_of(const T& value) {
    return Value(value);
}

// The contained value goes through overload resolution again, so it is converted just as a
// non-optional field of its type would be.
template <typename T>
Value value_of(const std::optional<T>& value) {
    return value ? value_of(*value) : Value();
}

template <typename Items>
Value sequence_of(const Items& items) {
    // Element order is kept, and an empty container gives an empty sequence, not an absent value.
    std::vector<Value> values;
    for (const auto& item : items) {
        values.push_back(value_of(item));
    }
    return common::round_sequence(std::move(values));
}

template <typename T, std::size_t N>
Value value_of(const std::array<T, N>& items) {
    return sequence_of(items);
}

template <typename T>
Value value_of(const std::vector<T>& items) {
    return sequence_of(items);
}

// A record named by its type, with its fields as its field list gives them.
template <typename Item>
Record fields_record(std::string type_name, const Item& item) {
    Record record{std::move(type_name), {}};
    // The generic lambda receives each field with its own static type, which is what selects the
    // matching value_of. Fields are appended in the order of the visit.
    visit_fields(item, [&record](std::string_view name, const auto& value) {
        record.fields.emplace_back(std::string(name), value_of(value));
    });
    return record;
}

// The literal is the type name the record carries. It is independent of the struct's C++ name, so
// renaming a struct leaves it as it is.
Record record_of(const scan::BoneObservation& bone) { return fields_record("BoneObservation", bone); }
Record record_of(const scan::FlexUIControlObservation& control) {
    return fields_record("FlexUIControlObservation", control);
}
Record record_of(const scan::RawFlexControllerObservation& controller) {
    return fields_record("RawFlexControllerObservation", controller);
}
Record record_of(const mdl::AttachmentRecord& attachment) { return fields_record("AttachmentRecord", attachment); }
Record record_of(const mdl::HitboxRecord& hitbox) { return fields_record("HitboxRecord", hitbox); }
Record record_of(const mdl::HitboxSetRecord& set) { return fields_record("HitboxSetRecord", set); }
Record record_of(const mdl::IKLinkRecord& link) { return fields_record("IKLinkRecord", link); }
Record record_of(const mdl::IKChainRecord& chain) { return fields_record("IKChainRecord", chain); }
Record record_of(const mdl::MeshRecord& mesh) { return fields_record("MeshRecord", mesh); }
Record record_of(const mdl::ModelRecord& model) { return fields_record("ModelRecord", model); }
Record record_of(const mdl::BodypartRecord& bodypart) { return fields_record("BodypartRecord", bodypart); }
Record record_of(const mdl::TextureRecord& texture) { return fields_record("TextureRecord", texture); }

Value value_of(const mdl::HitboxRecord& hitbox) { return record_of(hitbox); }
Value value_of(const mdl::IKLinkRecord& link) { return record_of(link); }
Value value_of(const mdl::MeshRecord& mesh) { return record_of(mesh); }
Value value_of(const mdl::ModelRecord& model) { return record_of(model); }
// An anomaly is the exception among the nested types: it becomes a text, not a record with fields.
Value value_of(const mdl::Anomaly& anomaly) { return Value(mdl::anomaly_text(anomaly)); }

// The name when non-empty, else "#" and the position, else the value text.
std::string named_or_position(const std::optional<std::string>& name, std::int64_t position) {
    if (name && !name->empty()) {
        return *name;
    }
    return common::position_text(position);
}

// Bodyparts have no field named index, so an unnamed one shows as its record.
std::string named_or_record(const std::optional<std::string>& name, const Record& record) {
    if (name && !name->empty()) {
        return *name;
    }
    return common::value_text(Value(record));
}

// std::visit needs a call that fits each alternative, so a new kind of DiffItem does not compile
// until it is handled here and in RecordsOf.
struct DisplayNameOf {
    std::string operator()(const scan::BoneObservation* bone) const {
        return named_or_position(bone->name, bone->index);
    }
    std::string operator()(const scan::FlexUIControlObservation* control) const {
        return named_or_position(control->name, control->index);
    }
    std::string operator()(const scan::RawFlexControllerObservation* controller) const {
        return named_or_position(controller->name, controller->index);
    }
    std::string operator()(const mdl::AttachmentRecord* attachment) const {
        return named_or_position(attachment->name, attachment->index);
    }
    std::string operator()(const HitboxItem& item) const {
        // Each half falls back on its own: an unnamed hitbox 2 in a set named "default" gives
        // "default / #2".
        return named_or_position(item.set->name, item.set->index) + " / " +
               named_or_position(item.hitbox->name, item.hitbox->index_within_set);
    }
    std::string operator()(const mdl::IKChainRecord* chain) const {
        return named_or_position(chain->name, chain->index);
    }
    std::string operator()(const mdl::BodypartRecord* bodypart) const {
        // The whole record is built even when the name is used, because it is an argument of the
        // call.
        return named_or_record(bodypart->name, record_of(*bodypart));
    }
    std::string operator()(const mdl::TextureRecord* texture) const {
        return named_or_position(texture->name, texture->index);
    }
};

// The template serves the alternatives that are plain pointers; a hitbox item is no pointer and
// takes the second overload.
struct RecordsOf {
    template <typename Pointer>
    std::vector<Record> operator()(const Pointer* record) const {
        // The pointer is followed without a null check, so the item must refer to a record that
        // still exists.
        return {record_of(*record)};
    }
    std::vector<Record> operator()(const HitboxItem& item) const {
        return {record_of(*item.set), record_of(*item.hitbox)};
    }
};

}  // namespace

std::string display_name(const DiffItem& item) { return std::visit(DisplayNameOf{}, item); }

std::vector<Record> item_records(const DiffItem& item) { return std::visit(RecordsOf{}, item); }

}  // namespace korvel::compare

#include "compare/item_records.h"

#include "common/text_forms.h"
#include "mdl/relationships.h"
#include "mdl/surface_metadata.h"
#include "scan/model_report.h"

namespace korvel::compare {

using common::Bytes;
using common::Record;
using common::Value;

namespace {

template <typename Container>
Value reals(const Container& values) {
    std::vector<Value> items;
    for (const double v : values) {
        items.emplace_back(v);
    }
    return common::round_sequence(std::move(items));
}

Value texts(const std::vector<std::string>& values) {
    std::vector<Value> items(values.begin(), values.end());
    return common::round_sequence(std::move(items));
}

template <typename Item>
Value records(const std::vector<Item>& values);

Record record_of(const scan::BoneObservation& bone) {
    return {"BoneObservation",
            {{"index", Value(bone.index)},
             {"name", Value(bone.name)},
             {"parent_index", Value(bone.parent_index)},
             {"parent_name", Value(bone.parent_name)},
             {"is_procedural", Value(bone.is_procedural)},
             {"proctype_symbol", Value(bone.proctype_symbol)},
             {"is_jiggle", Value(bone.is_jiggle)},
             {"flag_names", texts(bone.flag_names())},
             {"anomalies", texts(bone.anomalies)},
             {"parent_index_valid", Value(bone.parent_index_valid)},
             {"local_position", reals(bone.local_position)},
             {"local_quaternion", reals(bone.local_quaternion)}}};
}

Record record_of(const scan::FlexUIControlObservation& control) {
    return {"FlexUIControlObservation",
            {{"index", Value(control.index)},
             {"name", Value(control.name)},
             {"stereo", Value(control.stereo)},
             {"remap_type_symbol", Value(control.remap_type_symbol)},
             {"raw_remap_type", Value(control.raw_remap_type)},
             {"mono_controller_index", Value(control.mono_controller_index)},
             {"left_controller_index", Value(control.left_controller_index)},
             {"right_controller_index", Value(control.right_controller_index)},
             {"nway_value_controller_index", Value(control.nway_value_controller_index)},
             {"anomalies", texts(control.anomalies)}}};
}

Record record_of(const scan::RawFlexControllerObservation& controller) {
    return {"RawFlexControllerObservation",
            {{"index", Value(controller.index)},
             {"name", Value(controller.name)},
             {"type", Value(controller.type)},
             {"min", Value(controller.min)},
             {"max", Value(controller.max)},
             {"anomalies", texts(controller.anomalies)}}};
}

Record record_of(const mdl::AttachmentRecord& attachment) {
    return {"AttachmentRecord",
            {{"index", Value(attachment.index)},
             {"raw_name", Value(Bytes{attachment.raw_name})},
             {"name", Value(attachment.name)},
             {"flags_raw", Value(attachment.flags_raw)},
             {"bone_index", Value(attachment.bone_index)},
             {"bone_index_valid", Value(attachment.bone_index_valid)},
             {"bone_name", Value(attachment.bone_name)},
             {"local_transform", reals(attachment.local_transform)},
             {"anomalies", texts(attachment.anomalies)}}};
}

Record record_of(const mdl::HitboxRecord& hitbox) {
    return {"HitboxRecord",
            {{"index_within_set", Value(hitbox.index_within_set)},
             {"raw_name", Value(Bytes{hitbox.raw_name})},
             {"name", Value(hitbox.name)},
             {"bone_index", Value(hitbox.bone_index)},
             {"bone_index_valid", Value(hitbox.bone_index_valid)},
             {"bone_name", Value(hitbox.bone_name)},
             {"group_raw", Value(hitbox.group_raw)},
             {"bbmin", reals(hitbox.bbmin)},
             {"bbmax", reals(hitbox.bbmax)},
             {"anomalies", texts(hitbox.anomalies)}}};
}

Record record_of(const mdl::HitboxSetRecord& set) {
    return {"HitboxSetRecord",
            {{"index", Value(set.index)},
             {"raw_name", Value(Bytes{set.raw_name})},
             {"name", Value(set.name)},
             {"hitboxes", records(set.hitboxes)},
             {"anomalies", texts(set.anomalies)}}};
}

Record record_of(const mdl::IKLinkRecord& link) {
    return {"IKLinkRecord",
            {{"index_within_chain", Value(link.index_within_chain)},
             {"bone_index", Value(link.bone_index)},
             {"bone_index_valid", Value(link.bone_index_valid)},
             {"bone_name", Value(link.bone_name)}}};
}

Record record_of(const mdl::IKChainRecord& chain) {
    return {"IKChainRecord",
            {{"index", Value(chain.index)},
             {"raw_name", Value(Bytes{chain.raw_name})},
             {"name", Value(chain.name)},
             {"links", records(chain.links)},
             {"anomalies", texts(chain.anomalies)}}};
}

Record record_of(const mdl::MeshRecord& mesh) {
    return {"MeshRecord",
            {{"bodypart_index", Value(mesh.bodypart_index)},
             {"model_index", Value(mesh.model_index)},
             {"mesh_index", Value(mesh.mesh_index)},
             {"material_raw_index", Value(mesh.material_raw_index)},
             {"num_vertices", Value(mesh.num_vertices)},
             {"vertex_offset", Value(mesh.vertex_offset)},
             {"global_vertex_base", Value(mesh.global_vertex_base)},
             {"default_skin_material_name", Value(mesh.default_skin_material_name)},
             {"anomalies", texts(mesh.anomalies)}}};
}

Record record_of(const mdl::ModelRecord& model) {
    return {"ModelRecord",
            {{"bodypart_index", Value(model.bodypart_index)},
             {"model_index", Value(model.model_index)},
             {"raw_name", Value(Bytes{model.raw_name})},
             {"name", Value(model.name)},
             {"num_meshes", Value(model.num_meshes)},
             {"num_vertices_declared", Value(model.num_vertices_declared)},
             {"vertex_index", Value(model.vertex_index)},
             {"meshes", records(model.meshes)},
             {"anomalies", texts(model.anomalies)}}};
}

Record record_of(const mdl::BodypartRecord& bodypart) {
    return {"BodypartRecord",
            {{"bodypart_index", Value(bodypart.bodypart_index)},
             {"raw_name", Value(Bytes{bodypart.raw_name})},
             {"name", Value(bodypart.name)},
             {"num_models", Value(bodypart.num_models)},
             {"models", records(bodypart.models)},
             {"anomalies", texts(bodypart.anomalies)}}};
}

Record record_of(const mdl::TextureRecord& texture) {
    return {"TextureRecord",
            {{"index", Value(texture.index)},
             {"raw_name", Value(Bytes{texture.raw_name})},
             {"name", Value(texture.name)},
             {"anomalies", texts(texture.anomalies)}}};
}

template <typename Item>
Value records(const std::vector<Item>& values) {
    std::vector<Value> items;
    for (const Item& value : values) {
        items.emplace_back(record_of(value));
    }
    return common::round_sequence(std::move(items));
}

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

struct DisplayNameOf {
    std::string operator()(const scan::BoneObservation* bone) const { return named_or_position(bone->name, bone->index); }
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
        return named_or_position(item.set->name, item.set->index) + " / " +
               named_or_position(item.hitbox->name, item.hitbox->index_within_set);
    }
    std::string operator()(const mdl::IKChainRecord* chain) const { return named_or_position(chain->name, chain->index); }
    std::string operator()(const mdl::BodypartRecord* bodypart) const {
        return named_or_record(bodypart->name, record_of(*bodypart));
    }
    std::string operator()(const mdl::TextureRecord* texture) const {
        return named_or_position(texture->name, texture->index);
    }
};

struct RecordsOf {
    template <typename Pointer>
    std::vector<Record> operator()(const Pointer* record) const {
        return {record_of(*record)};
    }
    std::vector<Record> operator()(const HitboxItem& item) const {
        return {record_of(*item.set), record_of(*item.hitbox)};
    }
};

}  // namespace

std::string display_name(const DiffItem& item) {
    return std::visit(DisplayNameOf{}, item);
}

std::vector<Record> item_records(const DiffItem& item) {
    return std::visit(RecordsOf{}, item);
}

}  // namespace korvel::compare

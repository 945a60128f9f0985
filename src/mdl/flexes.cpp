#include "mdl/flexes.h"

#include "common/unicode.h"
#include "mdl/table_status.h"

namespace korvel::mdl {

namespace {

using common::ByteView;

constexpr std::int64_t FLEX_HEADER_REGION = 392;
constexpr std::int64_t NUMFLEXDESC_OFFSET = 260;
constexpr std::int64_t FLEXDESCINDEX_OFFSET = 264;
constexpr std::int64_t NUMFLEXCONTROLLERS_OFFSET = 268;
constexpr std::int64_t FLEXCONTROLLERINDEX_OFFSET = 272;
constexpr std::int64_t NUMFLEXCONTROLLERUI_OFFSET = 384;
constexpr std::int64_t FLEXCONTROLLERUIINDEX_OFFSET = 388;

// A name read for the flex tables: display text only when the read was clean.
struct FlexName {
    std::string_view raw;
    std::optional<std::string_view> text;
    common::NameReadAnomaly anomaly = common::NameReadAnomaly::none;

    // Adds the read's anomaly, if it had one, to a record's anomalies.
    void add_anomaly(std::vector<Anomaly>& anomalies) const {
        if (anomaly != common::NameReadAnomaly::none) {
            anomalies.push_back(name_read_anomaly(anomaly));
        }
    }
};

// Where a table's records read their names: the file's bytes, and the arena
// for the names that had to be decoded.
struct NameSource {
    const ByteView& file;
    std::int64_t file_size = 0;
    common::TextArena& decoded;

    [[nodiscard]] FlexName read(std::int64_t offset) const {
        const common::NameView read = common::read_bounded_name_view(file, offset, file_size);
        FlexName name{read.raw, std::nullopt, read.anomaly};
        if (read.anomaly == common::NameReadAnomaly::none) {
            name.text = common::decode_utf8_lossy(read.raw, decoded);
        }
        return name;
    }
};

// A table's status, and its block when it holds entries. A block the file no
// longer holds (it shrank after the header was read) is a read error. The
// table's entries become one per record of the block, each kept from the
// last model's table for its reader to write over, or none.
template <typename Entry>
std::optional<ByteView> open_table(FlexTableResult<Entry>& table, const ByteView& file, std::int32_t count,
                                   std::int32_t start, std::int64_t stride, std::int64_t file_size) {
    const TableCheck check = check_table(count, start, stride, file_size, TableWording::flex);
    table.status = check.status;
    table.message = check.message;
    table.declared_count = count;
    if (!check.readable()) {
        table.entries.clear();
        return std::nullopt;
    }
    const auto block = file.slice(start, check.bounds.end - start);
    if (!block) {
        throw ModelReadError("flex table read returned fewer bytes than expected");
    }
    table.entries.resize(static_cast<std::size_t>(count));
    return block;
}

struct ControllerSlots {
    bool usable = false;
    std::int64_t start = 0;
    std::int64_t count = 0;
};

std::optional<std::int64_t> resolve_controller_index(std::int64_t entry_start, std::int32_t relative,
                                                     const ControllerSlots& slots) {
    if (!slots.usable || slots.count == 0) {
        return std::nullopt;
    }
    const std::int64_t target = entry_start + relative;
    if (target < slots.start) {
        return std::nullopt;
    }
    const std::int64_t offset = target - slots.start;
    if (offset % FLEXCONTROLLER_STRIDE != 0 || offset / FLEXCONTROLLER_STRIDE >= slots.count) {
        return std::nullopt;
    }
    return offset / FLEXCONTROLLER_STRIDE;
}

// Each table reader fills `table`, which comes with the entries of the last
// model's table of its kind: a table holds many, and building each entry
// afresh costs more than reading it. Every field of an entry is written,
// each member bound so that a member added to a record fails to build here
// until it is set.
FlexTableResult<FlexDescView> read_flexdesc(const NameSource& names, FlexTableResult<FlexDescView> table) {
    const ByteView& file = names.file;
    const std::int32_t count = file.i32_or0(NUMFLEXDESC_OFFSET);
    const std::int32_t start = file.i32_or0(FLEXDESCINDEX_OFFSET);
    const auto block = open_table(table, file, count, start, FLEXDESC_STRIDE, names.file_size);
    for (std::int64_t i = 0; block && i < count; ++i) {
        const std::int64_t s = start + FLEXDESC_STRIDE * i;
        const FlexName read = names.read(s + block->i32_or0(FLEXDESC_STRIDE * i));
        auto& [index, raw_name, name, anomalies] = table.entries[static_cast<std::size_t>(i)];
        index = i;
        raw_name = read.raw;
        name = read.text;
        anomalies.clear();
        read.add_anomaly(anomalies);
    }
    return table;
}

FlexTableResult<FlexControllerView> read_flexcontrollers(const NameSource& names,
                                                         FlexTableResult<FlexControllerView> table) {
    const ByteView& file = names.file;
    const std::int32_t count = file.i32_or0(NUMFLEXCONTROLLERS_OFFSET);
    const std::int32_t start = file.i32_or0(FLEXCONTROLLERINDEX_OFFSET);
    const auto block = open_table(table, file, count, start, FLEXCONTROLLER_STRIDE, names.file_size);
    for (std::int64_t i = 0; block && i < count; ++i) {
        const ByteView entry = *block->slice(FLEXCONTROLLER_STRIDE * i, FLEXCONTROLLER_STRIDE);
        const std::int64_t s = start + FLEXCONTROLLER_STRIDE * i;
        const FlexName type_read = names.read(s + entry.i32_or0(0));
        const FlexName name_read = names.read(s + entry.i32_or0(4));
        auto& [index, raw_type, type, raw_name, name, min, max, anomalies] = table.entries[static_cast<std::size_t>(i)];
        index = i;
        raw_type = type_read.raw;
        type = type_read.text;
        raw_name = name_read.raw;
        name = name_read.text;
        min = entry.f32_or0(12);
        max = entry.f32_or0(16);
        anomalies.clear();
        type_read.add_anomaly(anomalies);
        name_read.add_anomaly(anomalies);
    }
    return table;
}

// Writes every field of `record`, an entry kept from the last model.
void read_ui_entry(FlexControllerUIView& record, const NameSource& names, const ByteView& entry, std::int64_t at,
                   std::int64_t s, const ControllerSlots& slots) {
    auto& [index, raw_name, name, stereo, raw_remap_type, remap_type_symbol, mono_controller_index,
           left_controller_index, right_controller_index, nway_value_controller_index, anomalies] = record;
    index = at;
    const FlexName name_read = names.read(s + entry.i32_or0(0));
    raw_name = name_read.raw;
    name = name_read.text;
    anomalies.clear();
    name_read.add_anomaly(anomalies);
    raw_remap_type = entry.u8_or0(16);
    stereo = entry.u8_or0(17) != 0;
    remap_type_symbol = mdl::remap_type_symbol(raw_remap_type);
    if (!remap_type_symbol) {
        anomalies.push_back(make_anomaly(ANOMALY_UNKNOWN_REMAP_TYPE));
    }
    mono_controller_index.reset();
    left_controller_index.reset();
    right_controller_index.reset();
    nway_value_controller_index.reset();
    // Through the record: a lambda may not name a structured binding everywhere.
    const auto resolve = [&record, &entry, s, &slots](std::optional<std::int64_t>& target, std::int64_t field,
                                                      std::string_view role) {
        target = resolve_controller_index(s, entry.i32_or0(field), slots);
        if (!target) {
            record.anomalies.push_back(make_anomaly(ANOMALY_UNRESOLVED_CONTROLLER_REFERENCE, std::string(role)));
        }
    };
    if (stereo) {
        resolve(left_controller_index, 4, "left");
        resolve(right_controller_index, 8, "right");
    } else {
        resolve(mono_controller_index, 4, "mono");
    }
    if (raw_remap_type == REMAP_NWAY) {
        resolve(nway_value_controller_index, 12, "nway_value");
    }
}

FlexTableResult<FlexControllerUIView> read_flexcontrollerui(const NameSource& names, const ControllerSlots& slots,
                                                            FlexTableResult<FlexControllerUIView> table) {
    const ByteView& file = names.file;
    const std::int32_t count = file.i32_or0(NUMFLEXCONTROLLERUI_OFFSET);
    const std::int32_t start = file.i32_or0(FLEXCONTROLLERUIINDEX_OFFSET);
    const auto block = open_table(table, file, count, start, FLEXCONTROLLERUI_STRIDE, names.file_size);
    for (std::int64_t i = 0; block && i < count; ++i) {
        const ByteView entry = *block->slice(FLEXCONTROLLERUI_STRIDE * i, FLEXCONTROLLERUI_STRIDE);
        read_ui_entry(table.entries[static_cast<std::size_t>(i)], names, entry, i, start + FLEXCONTROLLERUI_STRIDE * i,
                      slots);
    }
    return table;
}

// A fresh table with the entries of `last`, for its reader to write over.
template <typename Entry>
FlexTableResult<Entry> kept_entries(std::optional<FlexTableResult<Entry>>& last) {
    FlexTableResult<Entry> table;
    if (last) {
        table.entries = std::move(last->entries);
    }
    return table;
}

// An owning copy of a table of views, absent when the reader did not get to it.
template <typename Entry, typename View>
void owned_table(std::optional<FlexTableResult<Entry>>& out, const std::optional<FlexTableResult<View>>& table) {
    if (!table) {
        return;
    }
    out = FlexTableResult<Entry>{table->status, table->message, table->declared_count, {}};
    out->entries.reserve(table->entries.size());
    for (const View& entry : table->entries) {
        out->entries.push_back(owned(entry));
    }
}

}  // namespace

FlexTablesView read_flex_tables(const ModelFile& model, common::TextArena& decoded) {
    FlexTablesView result;
    read_flex_tables(model, decoded, result);
    return result;
}

void read_flex_tables(const ModelFile& model, common::TextArena& decoded, FlexTablesView& result) {
    // A fresh result whose tables keep the entries of the last one's.
    auto flexdesc = kept_entries(result.flexdesc);
    auto flexcontrollers = kept_entries(result.flexcontrollers);
    auto flexcontrollerui = kept_entries(result.flexcontrollerui);
    result = FlexTablesView{};
    // Worked out once: every model read passes the gate.
    static const std::string refusal = "Flex extraction is only supported for MDL versions " +
                                       format_version_set(AUDIT_SUPPORTED_MDL_VERSIONS) + " in this milestone";
    if (stopped_at_header_gate(result, model.header, AUDIT_SUPPORTED_MDL_VERSIONS, refusal)) {
        return;
    }
    const ByteView file = model.view();
    if (file.size() < FLEX_HEADER_REGION) {
        result.status = STATUS_TRUNCATED;
        result.message = "File is only " + std::to_string(file.size()) +
                         " bytes; need at least 392 to read the flex table header fields";
        return;
    }
    const NameSource names{file, model.file_size(), decoded};
    result.flexdesc = read_flexdesc(names, std::move(flexdesc));
    result.flexcontrollers = read_flexcontrollers(names, std::move(flexcontrollers));
    const ControllerSlots slots{result.flexcontrollers->ok(), file.i32_or0(FLEXCONTROLLERINDEX_OFFSET),
                                file.i32_or0(NUMFLEXCONTROLLERS_OFFSET)};
    result.flexcontrollerui = read_flexcontrollerui(names, slots, std::move(flexcontrollerui));
    result.status = STATUS_OK;
    result.message = "Flex tables processed";
}

FlexDescRecord owned(const FlexDescView& entry) {
    return FlexDescRecord{entry.index, std::string(entry.raw_name), common::owned_text(entry.name), entry.anomalies};
}

FlexControllerRecord owned(const FlexControllerView& entry) {
    return FlexControllerRecord{entry.index,
                                std::string(entry.raw_type),
                                common::owned_text(entry.type),
                                std::string(entry.raw_name),
                                common::owned_text(entry.name),
                                entry.min,
                                entry.max,
                                entry.anomalies};
}

FlexControllerUIRecord owned(const FlexControllerUIView& entry) {
    return FlexControllerUIRecord{entry.index,
                                  std::string(entry.raw_name),
                                  common::owned_text(entry.name),
                                  entry.stereo,
                                  entry.raw_remap_type,
                                  common::owned_text(entry.remap_type_symbol),
                                  entry.mono_controller_index,
                                  entry.left_controller_index,
                                  entry.right_controller_index,
                                  entry.nway_value_controller_index,
                                  entry.anomalies};
}

FlexExtractionResult owned(const FlexTablesView& tables) {
    FlexExtractionResult result{owned_path(tables.path), tables.status, tables.message, tables.model_name, tables.version, {}, {},
                                {}};
    owned_table(result.flexdesc, tables.flexdesc);
    owned_table(result.flexcontrollers, tables.flexcontrollers);
    owned_table(result.flexcontrollerui, tables.flexcontrollerui);
    return result;
}

FlexExtractionResult extract_flexes(const ModelFile& model) {
    common::TextArena decoded;
    return owned(read_flex_tables(model, decoded));
}

FlexExtractionResult extract_flexes(const std::filesystem::path& path) { return extract_flexes(load_model_file(path)); }

}  // namespace korvel::mdl

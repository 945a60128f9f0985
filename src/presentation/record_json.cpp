#include "presentation/record_json.h"

#include "common/path_text.h"
#include "common/text_forms.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace korvel::presentation {

using common::Json;

Json path_json(const std::filesystem::path& path) { return Json(common::path_text(path)); }

namespace {

// A field's value as JSON. Every overload is declared first, so that a
// record's fields and a list's items find each other whatever their nesting.
Json value_json(bool value);
Json value_json(std::int16_t value);
Json value_json(int value);
Json value_json(std::uint32_t value);
Json value_json(std::int64_t value);
Json value_json(double value);
Json value_json(const std::string& text);
Json value_json(std::string_view text);
Json value_json(const common::Bytes& bytes);
Json value_json(const std::filesystem::path& path);
Json value_json(mdl::ReaderStatus status);
Json value_json(mdl::TableStatus status);
Json value_json(const mdl::Anomaly& anomaly);
Json value_json(scan::ParseStatus status);
Json value_json(scan::MasterMatch match);
Json value_json(const scan::ControllerNamesByRole& refs);
Json value_json(const common::PooledTexts& texts);
Json value_json(const scan::ControlOccurrences& occurrences);
template <typename T>
Json value_json(const std::optional<T>& value);
template <typename First, typename Second>
Json value_json(const std::pair<First, Second>& pair);
template <typename T, std::size_t N>
Json value_json(const std::array<T, N>& items);
template <typename T>
Json value_json(const std::vector<T>& items);
// Any record with a field list, as an object.
template <typename Record>
Json value_json(const Record& record);

Json value_json(bool value) { return Json(value); }
Json value_json(std::int16_t value) { return Json(static_cast<int>(value)); }
Json value_json(int value) { return Json(value); }
Json value_json(std::uint32_t value) { return Json(value); }
Json value_json(std::int64_t value) { return Json(value); }
Json value_json(double value) { return Json(value); }
Json value_json(const std::string& text) { return Json(text); }
Json value_json(std::string_view text) { return Json(text); }
Json value_json(const common::Bytes& bytes) { return Json(common::hex_lower(bytes.bytes)); }
Json value_json(const std::filesystem::path& path) { return path_json(path); }
Json value_json(mdl::ReaderStatus status) { return Json(mdl::status_text(status)); }
Json value_json(mdl::TableStatus status) { return Json(mdl::status_text(status)); }
Json value_json(const mdl::Anomaly& anomaly) { return Json(mdl::anomaly_text(anomaly)); }

Json value_json(scan::ParseStatus status) { return Json(scan::parse_status_text(status)); }
Json value_json(scan::MasterMatch match) { return Json(scan::master_match_text(match)); }

Json value_json(const scan::ControllerNamesByRole& refs) {
    Json out = Json::object();
    for (const auto& [role, name] : refs.names) {
        out.set(std::string(role), name);
    }
    return out;
}

template <typename T>
Json value_json(const std::optional<T>& value) {
    return value ? value_json(*value) : Json();
}

// A pair (a model's path and why it was not read, a control's identity) as
// an array of its two values.
template <typename First, typename Second>
Json value_json(const std::pair<First, Second>& pair) {
    return Json::array().push(value_json(pair.first)).push(value_json(pair.second));
}

template <typename Items>
Json array_json(const Items& items) {
    Json list = Json::array();
    for (const auto& item : items) {
        list.push(value_json(item));
    }
    return list;
}

Json value_json(const common::PooledTexts& texts) { return array_json(texts); }
Json value_json(const scan::ControlOccurrences& occurrences) { return array_json(occurrences); }

template <typename T, std::size_t N>
Json value_json(const std::array<T, N>& items) {
    return array_json(items);
}

template <typename T>
Json value_json(const std::vector<T>& items) {
    return array_json(items);
}

// Sets each field of a record on an object.
struct FieldWriter {
    Json* out;

    template <typename T>
    void operator()(std::string_view name, const T& value) const {
        out->set(std::string(name), value_json(value));
    }
};

template <typename Record>
Json value_json(const Record& record) {
    Json out = Json::object();
    visit_fields(record, FieldWriter{&out});
    return out;
}

// Every bone lists its whole ancestor path, so a long chain writes the square
// of its length. Compiled models stay far below this many entries in all;
// past it no bone lists its path (each is null) and the document says why.
constexpr std::int64_t MAX_LISTED_ANCESTORS = 200000;

// Whether the bones' ancestor paths fit the budget: their lengths are the
// bones' depths, so nothing is walked to find out.
bool ancestors_fit(const mdl::BoneContextResult& context) {
    std::int64_t total = 0;
    for (const auto& bone : context.bones) {
        total += bone.depth;
        if (total > MAX_LISTED_ANCESTORS) {
            return false;
        }
    }
    return true;
}

// Sets the fields of a bone context and of its bones: the ancestor paths
// are walked from the context's links, or left null past the budget.
struct BoneContextWriter {
    const mdl::BoneContextResult* context;
    bool list_ancestors;
    Json* out;

    void operator()(std::string_view name, const mdl::AncestorIndicesOf& of) const {
        out->set(std::string(name), list_ancestors ? value_json(mdl::ancestor_indices(*context, of.bone)) : Json());
    }
    void operator()(std::string_view name, const mdl::AncestorNamesOf& of) const {
        out->set(std::string(name), list_ancestors ? value_json(mdl::ancestor_names(*context, of.bone)) : Json());
    }
    void operator()(std::string_view name, const std::vector<mdl::BoneContextRecord>& bones) const {
        if (!list_ancestors) {
            out->set("ancestors_omitted", "the bones' ancestor paths hold more than " +
                                              std::to_string(MAX_LISTED_ANCESTORS) +
                                              " entries in all; each bone's depth and child_indices give them");
        }
        Json list = Json::array();
        for (const auto& bone : bones) {
            Json bone_json = Json::object();
            visit_fields(bone, BoneContextWriter{context, list_ancestors, &bone_json});
            list.push(std::move(bone_json));
        }
        out->set(std::string(name), std::move(list));
    }
    template <typename T>
    void operator()(std::string_view name, const T& value) const {
        FieldWriter{out}(name, value);
    }
};

// Writes a scan report's fields a member at a time, and its lists (every
// control, every model) an element at a time, so that the whole document is
// never held.
struct ScanReportWriter {
    common::JsonObjectWriter* writer;

    template <typename T>
    void operator()(std::string_view name, const std::vector<T>& items) const {
        writer->begin_array(name);
        for (const auto& item : items) {
            writer->element(value_json(item));
        }
        writer->end_array();
    }
    template <typename T>
    void operator()(std::string_view name, const scan::ListedWhenAny<T>& list) const {
        if (!list.items.empty()) {
            (*this)(name, list.items);
        }
    }
    template <typename T>
    void operator()(std::string_view name, const T& value) const {
        writer->member(name, value_json(value));
    }
};

}  // namespace

Json to_json(const mdl::MdlHeaderInfo& header) { return value_json(header); }
Json to_json(const mdl::BoneExtractionResult& bones) { return value_json(bones); }
Json to_json(const mdl::FlexExtractionResult& flexes) { return value_json(flexes); }
Json to_json(const mdl::RelationshipsResult& relationships) { return value_json(relationships); }
Json to_json(const mdl::SurfaceMetadataResult& surface) { return value_json(surface); }
Json to_json(const mdl::PoseToBoneValidationResult& validation) { return value_json(validation); }
Json to_json(const mdl::ClosureDiagnosticResult& closure) { return value_json(closure); }

Json to_json(const mdl::BoneContextResult& context) {
    Json out = Json::object();
    visit_fields(context, BoneContextWriter{&context, ancestors_fit(context), &out});
    return out;
}

void write_scan_json(std::ostream& out, const scan::ScanReport& report) {
    common::JsonObjectWriter writer(out);
    visit_fields(report, ScanReportWriter{&writer});
    writer.finish();
}

}  // namespace korvel::presentation

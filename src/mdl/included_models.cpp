/*
 * Collects the names in a model's included-models table, after checking the header, the version
 * and the table's bounds against the bytes held in memory.
 */
#include "mdl/included_models.h"

#include "common/unicode.h"

namespace korvel::mdl {

namespace {

// The record's second field: its name's offset from the record itself.
constexpr std::int64_t NAME_FIELD = 4;

}  // namespace

std::vector<std::string> read_included_models(const ModelFile& model) {
    std::vector<std::string> names;
    if (!model.header.ok() || !model.header.version || !AUDIT_SUPPORTED_MDL_VERSIONS.contains(*model.header.version)) {
        return names;
    }
    const common::ByteView file = model.view();
    const common::TableBounds bounds =
        common::check_table_bounds(file.i32_or0(NUMINCLUDEMODELS_OFFSET), file.i32_or0(INCLUDEMODELINDEX_OFFSET),
                                   INCLUDEMODEL_STRIDE, file.size());
    if (bounds.outcome != common::TableBoundsOutcome::valid) {
        return names;
    }
    for (std::int64_t record = bounds.start; record < bounds.end; record += INCLUDEMODEL_STRIDE) {
        // The stored offset counts from the record, not from the file's start: a record at 408
        // whose field at 412 holds 92 has its name at 500.
        const common::NameView name =
            common::read_bounded_name_view(file, record + file.i32_or0(record + NAME_FIELD), file.size());
        // Skipped names leave no gap, so a position in the result need not match the record's
        // index.
        if (!name.raw.empty()) {
            names.push_back(common::decode_utf8_lossy(name.raw));
        }
    }
    return names;
}

}  // namespace korvel::mdl

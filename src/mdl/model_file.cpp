/*
 * Loads a model's bytes and header together, from disk or from memory, and decides whether a table
 * reader may go on with them. Failures to open or read end up in the header's status, with the
 * bytes left empty, so callers test the header before using the bytes.
 */
#include "mdl/model_file.h"

#include "common/platform.h"
#include "mdl/file_access.h"

namespace korvel::mdl {

namespace fs = std::filesystem;

ModelFile load_model_file(const fs::path& path, bool compute_hash) {
    return load_model_file(path, compute_hash, common::ByteBuffer());
}

ModelFile load_model_file(const fs::path& path, bool compute_hash, common::ByteBuffer&& buffer,
                          const common::FileHandle* folder) {
    ModelFile model;
    model.bytes = std::move(buffer);
    // Done before opening, so a missing file does not return the previous model's bytes.
    model.bytes.clear();
    try {
        const std::optional<common::OpenedFile> file = common::open_regular_file(path, folder);
        if (!file) {
            model.header = missing_file_header(path);
            return model;
        }
        common::read_to_end(file->handle, model.bytes, static_cast<std::size_t>(file->size));
        model.header = header_from_bytes(path, file->size, model.bytes.view());
        if (compute_hash) {
            Sha256 sha;
            sha.update(model.bytes.view());
            model.header.sha256 = sha.hex_digest();
        }
    } catch (const std::system_error& error) {
        // A read may fail partway; the partial bytes are dropped so they cannot be taken for the
        // file.
        model.bytes.clear();
        model.header = unreadable_header(path, error);
    }
    return model;
}

ModelFile model_from_bytes(const fs::path& path, std::string_view bytes) {
    ModelFile model;
    model.bytes = common::ByteBuffer(bytes);
    model.header = header_from_bytes(path, static_cast<std::int64_t>(model.bytes.size()), model.bytes.view());
    return model;
}

// A refused version still reports the model's name and version, while a bad header reports
// neither. With version 46 the message ends in "; this file is v46".
std::optional<GateOutcome> check_header_gate(const MdlHeaderInfo& header, const std::set<std::int32_t>& versions,
                                             std::string_view refusal) {
    if (!header.ok()) {
        return GateOutcome{header.status, header.message, std::nullopt, std::nullopt};
    }
    if (!versions.contains(*header.version)) {
        return GateOutcome{STATUS_UNSUPPORTED_VERSION,
                           std::string(refusal) + "; this file is v" + std::to_string(*header.version),
                           header.internal_name, header.version};
    }
    return std::nullopt;
}

}  // namespace korvel::mdl

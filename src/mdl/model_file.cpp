#include "mdl/model_file.h"

#include "mdl/file_access.h"

namespace korvel::mdl {

namespace fs = std::filesystem;

ModelFile load_model_file(const fs::path& path, bool compute_hash) {
    return load_model_file(path, compute_hash, std::string());
}

ModelFile load_model_file(const fs::path& path, bool compute_hash, std::string&& buffer) {
    ModelFile model;
    model.bytes = std::move(buffer);
    model.bytes.clear();
    try {
        const std::optional<std::int64_t> size = existing_regular_file_size(path);
        if (!size) {
            model.header = parse_mdl_header(path, compute_hash);
            return model;
        }
        InputFile file(path);
        file.read_all_into(model.bytes, static_cast<std::size_t>(*size));
        model.header = header_from_bytes(path, *size, model.bytes);
        if (compute_hash) {
            Sha256 sha;
            sha.update(model.bytes);
            model.header.sha256 = sha.hex_digest();
        }
    } catch (const std::system_error& error) {
        model.bytes.clear();
        model.header = MdlHeaderInfo{};
        model.header.path = path;
        model.header.status = std::string(STATUS_UNREADABLE);
        model.header.message = "Could not read file: " + describe(error);
    }
    return model;
}

ModelFile model_from_bytes(const fs::path& path, std::string bytes) {
    ModelFile model;
    model.bytes = std::move(bytes);
    model.header = header_from_bytes(path, static_cast<std::int64_t>(model.bytes.size()), model.bytes);
    return model;
}

std::optional<GateOutcome> check_header_gate(const MdlHeaderInfo& header, const std::set<std::int32_t>& versions,
                                             std::string_view refusal) {
    if (!header.ok()) {
        return GateOutcome{header.status, header.message, std::nullopt, std::nullopt};
    }
    if (!versions.contains(*header.version)) {
        return GateOutcome{std::string(STATUS_UNSUPPORTED_VERSION),
                           std::string(refusal) + "; this file is v" + std::to_string(*header.version),
                           header.internal_name, header.version};
    }
    return std::nullopt;
}

}  // namespace korvel::mdl

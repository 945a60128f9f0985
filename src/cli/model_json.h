#pragma once
// The reader records as JSON, with the records' own field names: byte
// strings as lower-case hexadecimal, absent values as null.

#include "common/json.h"
#include "mdl/bones.h"
#include "mdl/flexes.h"
#include "mdl/header.h"

namespace korvel::cli {

[[nodiscard]] common::Json to_json(const mdl::MdlHeaderInfo& header);
[[nodiscard]] common::Json to_json(const mdl::BoneExtractionResult& bones);
[[nodiscard]] common::Json to_json(const mdl::FlexExtractionResult& flexes);

// Shared pieces for the records of other readers.
[[nodiscard]] common::Json hex_json(const std::string& bytes);
[[nodiscard]] common::Json text_list_json(const std::vector<std::string>& texts);
[[nodiscard]] common::Json path_json(const std::filesystem::path& path);

}  // namespace korvel::cli

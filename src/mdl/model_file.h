#pragma once
// One model file read once: its header and all of its bytes. The readers of
// a model share one ModelFile, so a scan reads each file a single time; each
// reader's path-taking form loads one for itself.

#include "common/byte_buffer.h"
#include "common/byte_view.h"
#include "common/platform.h"
#include "mdl/header.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace korvel::mdl {

// An operating-system failure, or a file that shrank, after the header was
// read. The scan records such a model as failed.
class ModelReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ModelFile {
    MdlHeaderInfo header;
    common::ByteBuffer bytes;  // every byte of the file, read at header time

    [[nodiscard]] common::ByteView view() const { return common::ByteView(bytes.data(), bytes.size()); }
    // The size every bounds test uses: the file-system size at header time.
    [[nodiscard]] std::int64_t file_size() const { return header.file_size.value_or(0); }
};

// Reads the whole file with one open and derives its header from those
// bytes; the header is exactly what parse_mdl_header would give. Never
// throws.
[[nodiscard]] ModelFile load_model_file(const std::filesystem::path& path, bool compute_hash = false);
// The same, reading into `buffer` (typically the bytes of the previous model
// of a loop), so that a scan does not allocate a fresh buffer per file.
// With `folder`, the folder the path's file was found in, the file is opened
// by its name within it.
[[nodiscard]] ModelFile load_model_file(const std::filesystem::path& path, bool compute_hash,
                                        common::ByteBuffer&& buffer, const common::FileHandle* folder = nullptr);

// A model held in memory, as if read from a file of that size at `path`.
[[nodiscard]] ModelFile model_from_bytes(const std::filesystem::path& path, std::string_view bytes);

// The common result fields of a table reader that stops at the header or at
// its version gate; nothing when the reader may go on. `refusal` is the
// message's text before "; this file is v{version}".
struct GateOutcome {
    ReaderStatus status = STATUS_UNREADABLE;
    std::string message;
    std::optional<std::string> model_name;
    std::optional<std::int32_t> version;
};
[[nodiscard]] std::optional<GateOutcome> check_header_gate(const MdlHeaderInfo& header,
                                                           const std::set<std::int32_t>& versions,
                                                           std::string_view refusal);

// A reader result's model path. An owning result keeps a copy; a view, read
// while its model is at hand, points to the model's own path: a scan reads
// tens of thousands of small tables, and copying a path costs about as much
// as reading one.
template <typename Text>
using ResultPath = std::conditional_t<std::is_same_v<Text, std::string_view>, const std::filesystem::path*,
                                      std::filesystem::path>;

// The path an owning copy of a view result keeps.
[[nodiscard]] inline std::filesystem::path owned_path(const std::filesystem::path* path) {
    return path != nullptr ? *path : std::filesystem::path();
}

// Applies the header gate to a reader's result: fills its status and message
// when it stops there, and its model name and version whenever the header
// has them. True when the reader must return.
template <typename Result>
[[nodiscard]] bool stopped_at_header_gate(Result& result, const MdlHeaderInfo& header,
                                          const std::set<std::int32_t>& versions, std::string_view refusal) {
    if constexpr (std::is_pointer_v<decltype(result.path)>) {
        result.path = &header.path;
    } else {
        result.path = header.path;
    }
    if (auto gate = check_header_gate(header, versions, refusal)) {
        result.status = gate->status;
        result.message = std::move(gate->message);
        result.model_name = std::move(gate->model_name);
        result.version = gate->version;
        return true;
    }
    result.model_name = header.internal_name;
    result.version = header.version;
    return false;
}

}  // namespace korvel::mdl

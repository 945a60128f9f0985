// Arbitrary bytes as a model file, read through the header reader from disk
// and through the in-memory path the scan uses.
#include "mdl/header.h"
#include "mdl/model_file.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("korvel-fuzz-header-" + std::to_string(getpid()) + ".mdl");
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    const auto header = korvel::mdl::parse_mdl_header(path, true);
    const auto model = korvel::mdl::model_from_bytes(path, bytes);
    if (header.status != model.header.status || header.version != model.header.version) {
        __builtin_trap();
    }
    return 0;
}

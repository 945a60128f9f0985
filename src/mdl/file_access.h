#pragma once
// Reading files from disk as a stream (the Master), the text of a read
// failure, and the streamed SHA-256 digest. Failures are std::system_error.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace korvel::mdl {

// The operating system's description of an error.
[[nodiscard]] std::string describe(const std::system_error& error);

class InputFile {
public:
    explicit InputFile(const std::filesystem::path& path);
    // Up to `count` bytes from the current position; fewer only at the end.
    [[nodiscard]] std::string read(std::size_t count);
    // Everything from the current position to the end, starting with a
    // buffer sized for `expected` bytes.
    [[nodiscard]] std::string read_all(std::size_t expected);
    // The same into `content`, whose storage is reused when large enough.
    void read_all_into(std::string& content, std::size_t expected);

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};

class Sha256 {
public:
    Sha256();
    void update(std::string_view bytes);
    [[nodiscard]] std::string hex_digest();

private:
    struct Free {
        void operator()(void* context) const;
    };
    std::unique_ptr<void, Free> context_;
};

}  // namespace korvel::mdl

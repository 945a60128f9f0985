#pragma once
// Bytes read from a file into storage that is reused from one file to the
// next: it grows when a file needs more room and is never zero-filled for a
// read, so reading a model costs no allocation and no clearing once the
// buffer has reached the size of the largest model.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace korvel::common {

class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::string_view bytes) {
        reserve(bytes.size());
        if (!bytes.empty()) {
            std::memcpy(storage_.get(), bytes.data(), bytes.size());
        }
        size_ = bytes.size();
    }

    [[nodiscard]] const char* data() const { return storage_.get(); }
    [[nodiscard]] char* data() { return storage_.get(); }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    [[nodiscard]] std::string_view view() const { return {storage_.get(), size_}; }

    // Room for at least `count` bytes; the bytes held are kept, the new room
    // is left as it is.
    void reserve(std::size_t count) {
        if (count <= capacity_) {
            return;
        }
        const std::size_t grown = count > 2 * capacity_ ? count : 2 * capacity_;
        auto larger = std::make_unique_for_overwrite<char[]>(grown);
        if (size_ > 0) {
            std::memcpy(larger.get(), storage_.get(), size_);
        }
        storage_ = std::move(larger);
        capacity_ = grown;
    }
    // The first `count` bytes written by the caller into data() count as held.
    void set_size(std::size_t count) { size_ = count < capacity_ ? count : capacity_; }
    // Keeps the first `count` bytes; bytes added by growing are zero.
    void resize(std::size_t count) {
        reserve(count);
        if (count > size_) {
            std::memset(storage_.get() + size_, 0, count - size_);
        }
        size_ = count;
    }
    void clear() { size_ = 0; }

private:
    std::unique_ptr<char[]> storage_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace korvel::common

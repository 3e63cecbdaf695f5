// A two-way byte archive for the state of a running show.
//
// The same visiting code both saves and restores: in saving mode every piece
// is appended to a byte buffer; in restoring mode the same pieces are read back
// in the same order. Variable-sized pieces carry their length; a restore whose
// lengths or total size do not match marks the archive bad and stops writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace quild {

class StateArchive {
  public:
    // Saving: pieces are appended to `out`.
    explicit StateArchive(std::vector<uint8_t>& out) : out_(&out) {}
    // Restoring: pieces are read from `size` bytes at `data`.
    StateArchive(const uint8_t* data, size_t size) : in_(data), in_size_(size) {}

    bool saving() const { return out_ != nullptr; }
    // False once a restore met bytes that do not fit what is being visited.
    bool ok() const { return ok_; }
    // True when a restore used up every byte exactly.
    bool complete() const { return ok_ && (saving() || read_ == in_size_); }

    void bytes(void* data, size_t size) {
        if (size == 0 || !ok_) return;
        if (saving()) {
            const auto* p = static_cast<const uint8_t*>(data);
            out_->insert(out_->end(), p, p + size);
            return;
        }
        if (in_size_ - read_ < size) {
            ok_ = false;
            return;
        }
        std::memcpy(data, in_ + read_, size);
        read_ += size;
    }

    template <typename T>
    void value(T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof v);
    }

    // A bool travels as one byte, 0 or 1: any other byte is no bool, and a
    // restore that meets one fails instead of storing it.
    void value(bool& v) {
        uint8_t byte = v ? 1 : 0;
        bytes(&byte, 1);
        if (saving() || !ok_) return;
        if (byte > 1) {
            ok_ = false;
            return;
        }
        v = byte == 1;
    }

    // A buffer whose length is part of the state (restoring resizes it).
    template <typename T>
    void sized(std::vector<T>& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        uint64_t count = v.size();
        value(count);
        if (!ok_) return;
        if (!saving()) {
            if (count > (in_size_ - read_) / sizeof(T)) {
                ok_ = false;
                return;
            }
            v.resize(size_t(count));
        }
        bytes(v.data(), v.size() * sizeof(T));
    }

    // A buffer whose length is fixed at load (frames, images): a restore into a
    // buffer of another length fails instead of resizing it.
    template <typename T>
    void fixed(std::vector<T>& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        uint64_t count = v.size();
        value(count);
        if (!ok_) return;
        if (!saving() && count != v.size()) {
            ok_ = false;
            return;
        }
        bytes(v.data(), v.size() * sizeof(T));
    }

    // Marks a restore bad from outside (a piece that cannot take what was read).
    void fail() { ok_ = false; }

  private:
    std::vector<uint8_t>* out_ = nullptr;
    const uint8_t* in_ = nullptr;
    size_t in_size_ = 0;
    size_t read_ = 0;
    bool ok_ = true;
};

}  // namespace quild

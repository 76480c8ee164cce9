// A cursor over bytes that came from outside the program (a file, the clipboard, a workbook
// stream). Every parser of such bytes reads through it, never through pointer arithmetic of
// its own:
// - The reader knows where its bytes end. A read that would pass the end reads nothing,
//   returns zero (or an empty span) and marks the reader failed; the cursor then stands at
//   the end, so every later read fails too. A parser may read a whole header and check ok()
//   once at the end.
// - Offsets and lengths are checked without overflow: any size_t may be passed.
// - Sub(n) hands out a reader over the next n bytes (a record, a header); what it reads can
//   never reach past those n bytes. At(offset, n) does the same for a place named by offset
//   (a directory entry, a table the header points at) and leaves the cursor where it is.
// - Span() and Rest() give the bytes themselves, bounded, for a library that takes a buffer.
// - Looking ahead (StartsWith, DistanceTo) reads and marks nothing.
// The reader holds no bytes of its own: the bytes it reads must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace bytes {

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
    explicit ByteReader(std::span<const uint8_t> s) : ByteReader(s.data(), s.size()) {}
    explicit ByteReader(std::string_view s)
        : ByteReader(reinterpret_cast<const uint8_t*>(s.data()), s.size()) {}

    size_t size() const { return size_; }
    size_t offset() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    bool empty() const { return pos_ == size_; }
    // True while no read, skip or seek has been refused.
    bool ok() const { return ok_; }
    // Marks the reader failed, for a parser that finds the bytes inconsistent.
    void Fail() {
        ok_ = false;
        pos_ = size_;
    }

    // Whether n more bytes are there to read (nothing is read or marked).
    bool Has(size_t n) const { return n <= remaining(); }

    bool Seek(size_t at) {
        if (at > size_) {
            Fail();
            return false;
        }
        pos_ = at;
        return true;
    }
    bool Skip(size_t n) {
        if (!Has(n)) {
            Fail();
            return false;
        }
        pos_ += n;
        return true;
    }

    uint8_t U8() {
        const uint8_t* p = Take(1);
        return p ? p[0] : 0;
    }
    uint16_t Le16() {
        const uint8_t* p = Take(2);
        return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
    }
    uint32_t Le32() {
        const uint8_t* p = Take(4);
        return p ? LoadLe32(p) : 0;
    }
    uint64_t Le64() {
        const uint8_t* p = Take(8);
        return p ? LoadLe32(p) | static_cast<uint64_t>(LoadLe32(p + 4)) << 32 : 0;
    }
    int32_t LeS32() { return static_cast<int32_t>(Le32()); }
    uint16_t Be16() {
        const uint8_t* p = Take(2);
        return p ? static_cast<uint16_t>(p[0] << 8 | p[1]) : 0;
    }
    uint32_t Be32() {
        const uint8_t* p = Take(4);
        return p ? static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                       static_cast<uint32_t>(p[2]) << 8 | p[3]
                 : 0;
    }

    // The next n bytes, or an empty span (and a failed reader) when fewer are left.
    std::span<const uint8_t> Bytes(size_t n) {
        const uint8_t* p = Take(n);
        return p && n ? std::span<const uint8_t>(p, n) : std::span<const uint8_t>();
    }
    // Copies the next n bytes into out; zero-fills out and fails when fewer are left.
    bool CopyTo(uint8_t* out, size_t n) {
        const uint8_t* p = Take(n);
        for (size_t i = 0; i < n; ++i) out[i] = p ? p[i] : 0;
        return p != nullptr;
    }

    // A reader over the next n bytes; the cursor moves past them. Failed (and this reader
    // too) when fewer are left.
    ByteReader Sub(size_t n) {
        const uint8_t* p = Take(n);
        return p ? ByteReader(n ? p : nullptr, n) : Failed();
    }
    // The next n bytes as text, or an empty text (and a failed reader) when fewer are left.
    std::string_view Text(size_t n) {
        const uint8_t* p = Take(n);
        return p && n ? std::string_view(reinterpret_cast<const char*>(p), n) : std::string_view();
    }

    // Whether the unread bytes begin with `magic`.
    bool StartsWith(std::string_view magic) const { return RestText().starts_with(magic); }
    // How many bytes lie between the cursor and the next `byte`; remaining() when there is
    // none.
    size_t DistanceTo(uint8_t byte) const {
        const size_t at = RestText().find(static_cast<char>(byte));
        return at == std::string_view::npos ? remaining() : at;
    }

    // A reader over n bytes from `at`, the cursor unmoved. Failed when they are not all
    // there; this reader stays as it was.
    ByteReader At(size_t at, size_t n) const {
        if (at > size_ || n > size_ - at) return Failed();
        return ByteReader(data_ + at, n);
    }
    // A reader over everything from `at` to the end.
    ByteReader From(size_t at) const { return at <= size_ ? At(at, size_ - at) : Failed(); }

    // All the bytes, and those not yet read.
    std::span<const uint8_t> Span() const { return {data_, size_}; }
    std::span<const uint8_t> Rest() const { return {data_ + pos_, size_ - pos_}; }
    std::string_view RestText() const {
        return {reinterpret_cast<const char*>(data_) + pos_, size_ - pos_};
    }

private:
    static ByteReader Failed() {
        ByteReader r;
        r.ok_ = false;
        return r;
    }
    static uint32_t LoadLe32(const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    // The next n bytes, or null (and a failed reader) when fewer are left. Zero bytes are
    // always there, even in an empty reader.
    const uint8_t* Take(size_t n) {
        static constexpr uint8_t kNothing = 0;
        if (!Has(n)) {
            Fail();
            return nullptr;
        }
        if (n == 0) return data_ ? data_ + pos_ : &kNothing;
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace bytes

// Little-endian numbers in byte buffers, for the binary file formats. Every access
// names its buffer's size and fails (false, nothing read or written) when the
// field does not lie wholly inside it, so a length taken from a file can never
// lead past the data.
#pragma once

#include <cstddef>
#include <cstdint>

// True when n bytes starting at offset lie inside a buffer of size bytes
// (written so that a huge offset cannot wrap around).
inline bool ByteRangeInside(size_t size, size_t offset, size_t n)
{
    return offset <= size && n <= size - offset;
}

inline bool GetU16LE(const uint8_t* data, size_t size, size_t offset, uint16_t& value)
{
    if (!ByteRangeInside(size, offset, 2)) return false;
    const uint8_t* p = data + offset;
    value = static_cast<uint16_t>(p[0] | (p[1] << 8));
    return true;
}

inline bool GetU32LE(const uint8_t* data, size_t size, size_t offset, uint32_t& value)
{
    if (!ByteRangeInside(size, offset, 4)) return false;
    const uint8_t* p = data + offset;
    value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
            (static_cast<uint32_t>(p[3]) << 24);
    return true;
}

inline bool GetI32LE(const uint8_t* data, size_t size, size_t offset, int32_t& value)
{
    uint32_t u;
    if (!GetU32LE(data, size, offset, u)) return false;
    value = static_cast<int32_t>(u);
    return true;
}

inline bool PutU16LE(uint8_t* data, size_t size, size_t offset, uint16_t value)
{
    if (!ByteRangeInside(size, offset, 2)) return false;
    data[offset] = static_cast<uint8_t>(value);
    data[offset + 1] = static_cast<uint8_t>(value >> 8);
    return true;
}

inline bool PutU32LE(uint8_t* data, size_t size, size_t offset, uint32_t value)
{
    if (!ByteRangeInside(size, offset, 4)) return false;
    for (int i = 0; i < 4; i++) data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
}

inline bool PutI32LE(uint8_t* data, size_t size, size_t offset, int32_t value)
{
    return PutU32LE(data, size, offset, static_cast<uint32_t>(value));
}

// A reading cursor over a buffer. A read past the end fails, leaves the value
// at 0 and marks the reader failed; later reads fail too, so a parser can read a
// whole header and test ok() once.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, size_t position = 0) : data_(data), size_(size), pos_(position) {}

    uint16_t U16()
    {
        uint16_t v = 0;
        if (!ok_ || !GetU16LE(data_, size_, pos_, v)) return Fail<uint16_t>();
        pos_ += 2;
        return v;
    }
    uint32_t U32()
    {
        uint32_t v = 0;
        if (!ok_ || !GetU32LE(data_, size_, pos_, v)) return Fail<uint32_t>();
        pos_ += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }

    bool ok() const { return ok_; }
    size_t position() const { return pos_; }

private:
    template <typename T>
    T Fail()
    {
        ok_ = false;
        return 0;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_;
    bool ok_ = true;
};

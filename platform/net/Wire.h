#pragma once
// Byte streams for network messages. One serialize function per message
// serves reading, writing and measuring, so the two ends cannot drift:
//
//   template <class S> bool serialize(S& s) {
//       return serializeInt(s, actor, 0, kMaxActor) && serializeString(s, name, kMaxNameLength);
//   }
//
// Encoding: little-endian, byte aligned. An integer in [min, max] takes the
// fewest of 1, 2 or 4 bytes that hold max - min; floats are IEEE 754
// binary32, doubles binary64; strings and byte blocks carry a 16-bit length.
// Every read checks the bytes left and the value's range and returns false
// on bad data (a packet may be malicious); nothing here throws.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

class WriteStream {
public:
    static constexpr bool kWriting = true;
    explicit WriteStream(std::vector<uint8_t>& out) : m_out(out) {}
    bool bytes(const void* data, size_t count) {
        if (count == 0) return true; // an empty block may have no storage at all
        const auto* p = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + count);
        return true;
    }

private:
    std::vector<uint8_t>& m_out;
};

// Counts what a write would produce.
class MeasureStream {
public:
    static constexpr bool kWriting = true;
    bool bytes(const void*, size_t count) {
        m_size += count;
        return true;
    }
    size_t size() const { return m_size; }

private:
    size_t m_size = 0;
};

class ReadStream {
public:
    static constexpr bool kWriting = false;
    ReadStream(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool bytes(void* out, size_t count) {
        if (count > m_size - m_pos) return false;
        if (count == 0) return true; // memcpy must not see the null data of an empty block
        std::memcpy(out, m_data + m_pos, count);
        m_pos += count;
        return true;
    }
    size_t remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos == m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

namespace wire {
// Bytes needed for a value span.
constexpr size_t widthFor(uint64_t span) { return span <= 0xFFu ? 1 : span <= 0xFFFFu ? 2 : 4; }

template <class S>
bool serializeRaw(S& s, uint32_t& value, size_t width) {
    uint8_t b[4] = {};
    if constexpr (S::kWriting) {
        for (size_t i = 0; i < width; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
        return s.bytes(b, width);
    } else {
        if (!s.bytes(b, width)) return false;
        value = 0;
        for (size_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(b[i]) << (8 * i);
        return true;
    }
}
} // namespace wire

// An integer in [min, max]; a write outside the range is a caller bug and fails too.
template <class S, class T>
bool serializeInt(S& s, T& value, int64_t min, int64_t max) {
    const uint64_t span = static_cast<uint64_t>(max - min);
    const size_t width = wire::widthFor(span);
    uint32_t encoded = 0;
    if constexpr (S::kWriting) {
        const int64_t v = static_cast<int64_t>(value);
        if (v < min || v > max) return false;
        encoded = static_cast<uint32_t>(v - min);
        return wire::serializeRaw(s, encoded, width);
    } else {
        if (!wire::serializeRaw(s, encoded, width)) return false;
        if (encoded > span) return false;
        value = static_cast<T>(min + static_cast<int64_t>(encoded));
        return true;
    }
}

template <class S>
bool serializeBool(S& s, bool& value) {
    uint32_t v = value ? 1u : 0u;
    if (!wire::serializeRaw(s, v, 1)) return false;
    if constexpr (!S::kWriting) {
        if (v > 1) return false;
        value = v == 1;
    }
    return true;
}

// Finite values only: a NaN or an infinity from the wire is refused.
template <class S>
bool serializeFloat(S& s, float& value) {
    uint32_t bits = 0;
    if constexpr (S::kWriting) std::memcpy(&bits, &value, 4);
    if (!wire::serializeRaw(s, bits, 4)) return false;
    if constexpr (!S::kWriting) {
        float v;
        std::memcpy(&v, &bits, 4);
        if (!std::isfinite(v)) return false;
        value = v;
    }
    return true;
}

template <class S>
bool serializeDouble(S& s, double& value) {
    uint64_t bits = 0;
    if constexpr (S::kWriting) std::memcpy(&bits, &value, 8);
    uint32_t lo = static_cast<uint32_t>(bits), hi = static_cast<uint32_t>(bits >> 32);
    if (!wire::serializeRaw(s, lo, 4) || !wire::serializeRaw(s, hi, 4)) return false;
    if constexpr (!S::kWriting) {
        bits = static_cast<uint64_t>(hi) << 32 | lo;
        double v;
        std::memcpy(&v, &bits, 8);
        if (!std::isfinite(v)) return false;
        value = v;
    }
    return true;
}

// A string or byte block of at most maxLength bytes (maxLength <= 65535).
template <class S, class Bytes>
bool serializeBytes(S& s, Bytes& value, size_t maxLength) {
    uint32_t length = static_cast<uint32_t>(value.size());
    if constexpr (S::kWriting) {
        if (value.size() > maxLength) return false;
    }
    if (!wire::serializeRaw(s, length, 2)) return false;
    if constexpr (S::kWriting) {
        return s.bytes(value.data(), value.size());
    } else {
        if (length > maxLength || length > s.remaining()) return false;
        value.resize(length);
        return s.bytes(value.data(), length);
    }
}

template <class S>
bool serializeString(S& s, std::string& value, size_t maxLength) {
    return serializeBytes(s, value, maxLength);
}

template <class S>
bool serializeBlock(S& s, std::vector<uint8_t>& value, size_t maxLength) {
    return serializeBytes(s, value, maxLength);
}

// A counted list of at most maxCount items, each through item(s, element).
template <class S, class T, class F>
bool serializeList(S& s, std::vector<T>& items, size_t maxCount, F item) {
    uint32_t count = static_cast<uint32_t>(items.size());
    if (!serializeInt(s, count, 0, static_cast<int64_t>(maxCount))) return false;
    if constexpr (!S::kWriting) {
        // Each item takes at least one byte: a forged count cannot make us allocate more than the packet holds.
        if (count > s.remaining()) return false;
        items.clear();
        items.resize(count);
    }
    for (T& element : items)
        if (!item(s, element)) return false;
    return true;
}

} // namespace platform

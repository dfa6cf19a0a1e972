#pragma once
// Keyframed 1D curve: cubic Hermite between neighbouring keys, end values held
// outside the key range.

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace platform {

class Curve {
public:
    struct Key {
        float time = 0;       // key position on the curve's input axis
        float value = 0;      // curve value at time
        float inTangent = 0;  // slope dValue/dTime arriving at the key
        float outTangent = 0; // slope dValue/dTime leaving the key
    };

    Curve() = default;
    // Keys are sorted by time; keys repeating an earlier time or with a
    // non-finite time are dropped with a warning.
    Curve(std::initializer_list<Key> keys);
    explicit Curve(std::vector<Key> keys);

    // Adds a key with zero tangents, keeping keys sorted. Returns its index,
    // or -1 (nothing added) when a key already sits at that time.
    int addKey(float time, float value);
    int addKey(const Key& key);
    // Out-of-range indices are ignored with a warning.
    void removeKey(int index);
    // Replaces the key at index (re-sorting if its time moved). Returns the
    // key's new index, or -1 when index is out of range or the time is taken.
    int moveKey(int index, const Key& key);
    void clear() { m_keys.clear(); }
    const std::vector<Key>& keys() const { return m_keys; }
    size_t length() const { return m_keys.size(); }

    // 0 for an empty curve, the value for one key, end values held outside the
    // keys. An infinite tangent on either side of a segment makes it a step
    // that holds the left key's value.
    float evaluate(float time) const;

    // Straight line through (t0, v0) and (t1, v1), held outside.
    static Curve linear(float t0, float v0, float t1, float v1);
    // Flat at v from t0 to t1.
    static Curve constant(float t0, float t1, float v);

private:
    std::vector<Key> m_keys; // sorted by strictly increasing time
};

} // namespace platform

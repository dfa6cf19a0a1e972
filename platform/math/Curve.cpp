/*
 * Keeps a list of keys in time order and interpolates between them. The constructors and addKey
 * establish strictly increasing, finite times, and moveKey goes through addKey to hold the same
 * rule. evaluate relies on it for its binary search and for dividing by the segment length. linear
 * and constant are built from ordinary keys and have no special path in evaluate.
 */
#include "platform/math/Curve.h"

#include "platform/base/Log.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace platform {

namespace {

bool earlier(const Curve::Key& a, const Curve::Key& b) { return a.time < b.time; }

} // namespace

Curve::Curve(std::initializer_list<Key> keys) : Curve(std::vector<Key>(keys)) {}

Curve::Curve(std::vector<Key> keys) {
    // The sort is stable, so of several keys at one time the first one given is kept and the later
    // ones are dropped below.
    std::stable_sort(keys.begin(), keys.end(), earlier);
    m_keys.reserve(keys.size());
    for (const Key& k : keys) {
        // Two keys at one time would make a zero-length segment (a division by zero).
        if (!std::isfinite(k.time) || (!m_keys.empty() && m_keys.back().time == k.time)) {
            Log::warning("Curve: dropped key at time " + std::to_string(k.time) +
                         " (time repeated or not finite)");
            continue;
        }
        m_keys.push_back(k);
    }
}

int Curve::addKey(float time, float value) { return addKey(Key{time, value, 0.0f, 0.0f}); }

int Curve::addKey(const Key& key) {
    if (!std::isfinite(key.time)) {
        Log::warning("Curve::addKey: time is not finite");
        return -1;
    }
    // Finds the first key not earlier than the new one, which is both the insertion point and the
    // only place a key with the same time can be.
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key, earlier);
    if (it != m_keys.end() && it->time == key.time) return -1;
    // Take the index before inserting: insertion may reallocate.
    const auto index = it - m_keys.begin();
    m_keys.insert(it, key);
    return static_cast<int>(index);
}

void Curve::removeKey(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_keys.size()) {
        Log::warning("Curve::removeKey: index " + std::to_string(index) + " out of range");
        return;
    }
    m_keys.erase(m_keys.begin() + index);
}

int Curve::moveKey(int index, const Key& key) {
    if (index < 0 || static_cast<size_t>(index) >= m_keys.size()) {
        Log::warning("Curve::moveKey: index " + std::to_string(index) + " out of range");
        return -1;
    }
    const Key old = m_keys[static_cast<size_t>(index)];
    // Removing the key first lets it keep its own time without colliding with itself. The returned
    // index counts the list after removal: with keys at 0, 1 and 2, moving index 0 to time 1.5
    // returns 1.
    m_keys.erase(m_keys.begin() + index);
    const int added = addKey(key);
    if (added < 0) {
        // Restore the original key; its slot is still free.
        m_keys.insert(m_keys.begin() + index, old);
    }
    return added;
}

float Curve::evaluate(float time) const {
    if (m_keys.empty()) return 0.0f;
    if (time <= m_keys.front().time) return m_keys.front().value;
    if (time >= m_keys.back().time) return m_keys.back().value;
    // NaN fails both comparisons above. Left to the search below, it would find no later key and
    // right would be the end iterator.
    if (std::isnan(time)) return m_keys.front().value;

    // First key strictly after time; the segment is [right - 1, right].
    const auto right = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                        [](float t, const Key& k) { return t < k.time; });
    const Key& k0 = *(right - 1);
    const Key& k1 = *right;
    // An infinite slope would turn the sum below into infinity or NaN. The step ends exactly at
    // k1, since at that time the search already picks the next segment or the end value is
    // returned.
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;

    const float dt = k1.time - k0.time;
    const float t = (time - k0.time) / dt;
    const float t2 = t * t;
    const float t3 = t2 * t;
    // Hermite weights: at t = 0 only h00 is non-zero and at t = 1 only h01, so the curve passes
    // through both keys.
    const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const float h10 = t3 - 2.0f * t2 + t;
    const float h01 = -2.0f * t3 + 3.0f * t2;
    const float h11 = t3 - t2;
    // Tangents are slopes per unit time; scale them to the segment's length.
    return h00 * k0.value + h10 * k0.outTangent * dt + h01 * k1.value + h11 * k1.inTangent * dt;
}

Curve Curve::linear(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return Curve({Key{t0, v1, 0.0f, 0.0f}});
    // Both tangents equal to the chord's slope reduce the cubic to a straight line: from (0, 1) to
    // (2, 5) the slope is 2 and time 1 gives 3. Swapped end times also work, as the slope is
    // unchanged and the constructor sorts the keys.
    const float slope = (v1 - v0) / (t1 - t0);
    return Curve({Key{t0, v0, slope, slope}, Key{t1, v1, slope, slope}});
}

Curve Curve::constant(float t0, float t1, float v) {
    if (t0 == t1) return Curve({Key{t0, v, 0.0f, 0.0f}});
    return Curve({Key{t0, v, 0.0f, 0.0f}, Key{t1, v, 0.0f, 0.0f}});
}

} // namespace platform

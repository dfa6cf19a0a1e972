#pragma once
// Timing a subject beside its anchor in one run: the two take turns, a block
// of repeats each, the order swapped every round, so a change of machine
// load falls on both alike and each round's ratio is taken within the
// round. Times are the main thread's CPU time.

#include <algorithm>
#include <ctime>
#include <vector>

namespace bench {

inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// q-quantile (0..1) of the values, interpolated; 0 when there are none.
inline double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const size_t low = static_cast<size_t>(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (at - static_cast<double>(low)) * (values[high] - values[low]);
}

struct Spread {
    double median = 0, p25 = 0, p75 = 0;
    explicit Spread(const std::vector<double>& v) : median(Quantile(v, 0.5)), p25(Quantile(v, 0.25)), p75(Quantile(v, 0.75)) {}
};

struct Interleaved {
    std::vector<double> subject, anchor, ratio; // seconds per repeat, per round
};

// rounds counted rounds after one that is not (caches and clocks settle);
// each side runs repeats times per block.
template <class Subject, class Anchor>
Interleaved Interleave(int rounds, int repeats, Subject&& subject, Anchor&& anchor) {
    Interleaved out;
    const auto block = [repeats](auto& run) {
        const double start = ThreadCpuSeconds();
        for (int i = 0; i < repeats; ++i) run();
        return (ThreadCpuSeconds() - start) / repeats;
    };
    for (int round = -1; round < rounds; ++round) {
        double s = 0, a = 0;
        if (round % 2 == 0) {
            s = block(subject);
            a = block(anchor);
        } else {
            a = block(anchor);
            s = block(subject);
        }
        if (round < 0) continue;
        out.subject.push_back(s);
        out.anchor.push_back(a);
        out.ratio.push_back(a > 0 ? s / a : 0.0);
    }
    return out;
}

} // namespace bench

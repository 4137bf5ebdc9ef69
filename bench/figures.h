#pragma once
// The figures a latency benchmark prints from its measurements.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kvr::bench {

// The value below which the fraction `p` (0 to 1) of `values` lies: 0.5 the median, 0.99 the
// 99th percentile, 1 the largest.
inline double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(double(values.size()) * p))];
}

}  // namespace kvr::bench

#pragma once

// Figures of a set of measured times, for the benchmarks' reports.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace velt::bench {

// The value below which the fraction q of the values lie (q 0.5 the
// median, 1 the worst); 0 for no values.
inline double quantile(std::vector<double> values, double q)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

} // namespace velt::bench

#pragma once

// What every benchmark of ours reports about a comparison: the two sides run in turns (A B A B ...),
// each turn gives one ratio, and the figure is the median of those ratios with their spread. A machine
// that is busy for a while then weighs on both sides of the turns it touches, not on one side alone.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The value below which `fraction` of the values lie, by linear interpolation between the sorted
// values; 0 for no values.
inline double quantile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const double position = fraction * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double weight = position - static_cast<double>(below);
    return values[below] * (1 - weight) + values[above] * weight;
}

inline double median(const std::vector<double>& values) {
    return quantile(values, 0.5);
}

struct Spread {
    double median = 0;
    double q1 = 0;
    double q3 = 0;
    double min = 0;
    double max = 0;
};

inline Spread spreadOf(const std::vector<double>& values) {
    Spread s;
    s.median = quantile(values, 0.5);
    s.q1 = quantile(values, 0.25);
    s.q3 = quantile(values, 0.75);
    s.min = quantile(values, 0);
    s.max = quantile(values, 1);
    return s;
}

// a[i] / b[i] for every turn i.
inline std::vector<double> pairRatios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (b[i] > 0) {
            ratios.push_back(a[i] / b[i]);
        }
    }
    return ratios;
}

// "1.23 (iqr 1.20..1.26, range 1.10..1.40)" with the given number of decimals.
inline std::string describe(const Spread& s, int decimals = 2) {
    char text[160];
    std::snprintf(text, sizeof text, "%.*f (iqr %.*f..%.*f, range %.*f..%.*f)", decimals, s.median, decimals,
                  s.q1, decimals, s.q3, decimals, s.min, decimals, s.max);
    return text;
}

// "key=1.23 key_iqr=1.20..1.26" for the last line of a benchmark.
inline std::string keyValues(const std::string& key, const Spread& s, int decimals = 2) {
    char text[160];
    std::snprintf(text, sizeof text, "%s=%.*f %s_iqr=%.*f..%.*f", key.c_str(), decimals, s.median,
                  key.c_str(), decimals, s.q1, decimals, s.q3);
    return text;
}

}  // namespace bench

// The Shell sort of the coin-file and master-file sorts: gaps 2^m - 1 down to 1, and one
// pass with gap 1 for exactly two keys.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace quarvel::maintenance {

// The gaps the sort of `n` keys passes with, in order.
inline std::vector<int> shell_sort_gaps(std::size_t n) {
    std::vector<int> gaps;
    if (n == 2) return {1};
    std::size_t g = 1;
    do {
        g *= 2;
    } while (g < n);
    for (g = (g - 1) / 2; g > 0; g = (g - 1) / 2) gaps.push_back(static_cast<int>(g));
    return gaps;
}

// Sorts `keys` with `less`; `after_pass(gap)` runs after each pass (the screens show the
// gap). A pass moves a key back while it is strictly less than the one a gap before it,
// so equal keys are never exchanged.
template <class T, class Less, class AfterPass>
void shell_sort(std::span<T> keys, Less less, AfterPass after_pass) {
    const std::size_t n = keys.size();
    for (int gap : shell_sort_gaps(n)) {
        const auto g = static_cast<std::size_t>(gap);
        for (std::size_t k = 0; k + g < n; ++k) {
            for (std::size_t j = k + g; j >= g && less(keys[j], keys[j - g]); j -= g) {
                std::swap(keys[j], keys[j - g]);
            }
        }
        after_pass(gap);
    }
}

template <class T, class Less, class AfterPass>
void shell_sort(std::vector<T>& keys, Less less, AfterPass after_pass) {
    shell_sort(std::span<T>(keys), less, after_pass);
}

}  // namespace quarvel::maintenance

// The Shell sort: its gaps, its order, and that equal keys stay where a pass leaves them.
#include "maintenance/shell_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quarvel::maintenance {
namespace {

// From 3 keys up, the first gap is one less than the largest power of two below the count: 16 keys
// start at 8 - 1 = 7, 17 at 16 - 1 = 15. Each later gap is half the one before, rounded down,
// ending at 1.
TEST(ShellSort, GapsShownAfterEachPass) {
    struct Case {
        std::size_t n;
        std::vector<int> gaps;
    };
    for (const Case& c :
         {Case{0, {}}, Case{1, {}}, Case{2, {1}}, Case{3, {1}}, Case{4, {1}}, Case{5, {3, 1}},
          Case{16, {7, 3, 1}}, Case{17, {15, 7, 3, 1}}, Case{20, {15, 7, 3, 1}},
          Case{1000, {511, 255, 127, 63, 31, 15, 7, 3, 1}}}) {
        // All keys are zero, so nothing needs exchanging, yet every pass must still be reported.
        std::vector<int> keys(c.n);
        std::vector<int> shown;
        shell_sort(keys, std::less<int>{}, [&](int g) { shown.push_back(g); });
        EXPECT_EQ(shown, c.gaps) << c.n << " keys";
        EXPECT_EQ(shell_sort_gaps(c.n), c.gaps) << c.n << " keys";
    }
}

// The gap rule for larger counts would give 0 here and no pass at all, so two keys need gap 1.
TEST(ShellSort, TwoKeysInWrongOrderAreExchanged) {
    std::vector<std::string> keys{"B", "A"};
    shell_sort(keys, std::less<std::string>{}, [](int) {});
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "B"}));
}

// The fixed seed repeats the same keys on every run, and only 50 different values make duplicates
// certain at the larger sizes.
TEST(ShellSort, SortsLikeStdSortForManySizes) {
    std::mt19937 rng(7);
    for (std::size_t n : {3u, 7u, 20u, 100u, 1000u}) {
        std::vector<int> keys(n);
        for (int& k : keys) k = static_cast<int>(rng() % 50);
        std::vector<int> expected = keys;
        std::sort(expected.begin(), expected.end());
        shell_sort(keys, std::less<int>{}, [](int) {});
        EXPECT_EQ(keys, expected) << n;
    }
}

TEST(ShellSort, EqualKeysNotExchangedWithinAPass) {
    // With gap 1 only (4 keys) the sort is an insertion sort: stable.
    std::vector<std::pair<int, char>> keys{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}};
    shell_sort(
        keys, [](const auto& x, const auto& y) { return x.first < y.first; }, [](int) {});
    EXPECT_EQ(keys, (std::vector<std::pair<int, char>>{{1, 'b'}, {1, 'd'}, {2, 'a'}, {2, 'c'}}));
}

}  // namespace
}  // namespace quarvel::maintenance

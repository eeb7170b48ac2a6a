// A fixed-width text field of a record: all its bytes, padding included.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace quarvel::data {

template <std::size_t N>
struct FixedText {
    std::array<char, N> bytes{};

    FixedText() { bytes.fill(' '); }
    // Left-aligned, padded on the right with blanks, cut to the width.
    FixedText(std::string_view text) { assign(text); }  // NOLINT: implicit on purpose

    void assign(std::string_view text) {
        bytes.fill(' ');
        // copy_n, not memcpy: an empty view may carry a null pointer.
        std::copy_n(text.data(), std::min(N, text.size()), bytes.begin());
    }
    std::string_view view() const { return {bytes.data(), N}; }
    std::string str() const { return std::string(view()); }
    // The text without trailing blanks (how a file name is used).
    std::string trimmed() const {
        std::size_t n = N;
        while (n > 0 && bytes[n - 1] == ' ') --n;
        return std::string(bytes.data(), n);
    }
    char operator[](std::size_t i) const { return bytes[i]; }
    static constexpr std::size_t size() { return N; }
    bool operator==(const FixedText&) const = default;
    auto operator<=>(const FixedText&) const = default;
};

}  // namespace quarvel::data

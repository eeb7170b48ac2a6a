// The two record layouts of the data files, with explicit little-endian encoding:
// FileDescription (68 bytes, the master file and the archive index) and CoinRecord
// (40 bytes, the coin files).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "data/fixed_text.h"
#include "rules/blank_rule.h"

namespace quarvel::data {

constexpr std::size_t description_size = 68;
constexpr std::size_t coin_record_size = 40;
constexpr int max_coin_records = 1000;

struct FileDescription {
    std::int16_t record_count = 0;
    FixedText<20> denomination;
    FixedText<30> variety;
    float face_value = 0.0f;
    FixedText<4> first_year;
    FixedText<8> file_name;

    using Bytes = std::array<std::uint8_t, description_size>;
    Bytes encode() const;
    // Decodes exactly what is stored; missing bytes must already be zero.
    static FileDescription decode(std::span<const std::uint8_t, description_size> bytes);
    // What a removal leaves: count 0, blank texts, face value 0.
    static FileDescription blank() { return {}; }
    // A blank file-name field names no coin file, so nothing is opened for it.
    bool names_no_file() const { return rules::is_blank_lead(file_name[0]); }
    bool operator==(const FileDescription&) const = default;
};

struct CoinRecord {
    FixedText<8> date;
    FixedText<20> variety;
    FixedText<2> grade;
    std::int16_t quantity = 0;
    float value = 0.0f;
    float cost = 0.0f;

    using Bytes = std::array<std::uint8_t, coin_record_size>;
    Bytes encode() const;
    static CoinRecord decode(std::span<const std::uint8_t, coin_record_size> bytes);
    // All 40 bytes zero: what a read past the end of a file gives.
    static CoinRecord zero();
    bool is_blank() const { return rules::is_blank_lead(date[0]); }
    bool operator==(const CoinRecord&) const = default;
};

// The numbers a money sum needs, straight from a CoinRecord's bytes: the texts are left
// where they are.
struct CoinAmounts {
    std::int16_t quantity = 0;
    float value = 0.0f;
    float cost = 0.0f;
};
inline CoinAmounts coin_amounts(std::span<const std::uint8_t, coin_record_size> b) {
    const auto u16 = static_cast<std::uint16_t>(b[30] | (b[31] << 8));
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
               static_cast<std::uint32_t>(b[at + 2]) << 16 |
               static_cast<std::uint32_t>(b[at + 3]) << 24;
    };
    return {static_cast<std::int16_t>(u16), std::bit_cast<float>(u32(32)),
            std::bit_cast<float>(u32(36))};
}

}  // namespace quarvel::data

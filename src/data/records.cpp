// Byte-exact encoding of FileDescription and CoinRecord.
#include "data/records.h"

#include <bit>
#include <cstring>

namespace quarvel::data {
namespace {

// Going through the unsigned type makes the split work on the bit pattern, low byte first: -2 is
// 0xfffe and is stored as fe ff.
void put16(std::uint8_t* p, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<std::uint8_t>(u & 0xff);
    p[1] = static_cast<std::uint8_t>(u >> 8);
}
// The bytes are joined as an int and narrowed to 16 bits before the sign is taken, so fe ff gives
// -2 again.
std::int16_t get16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
// Stores the float's bits unconverted, low byte first whatever the host's byte order: 1.0f is
// 0x3f800000 and becomes 00 00 80 3f.
void put_float(std::uint8_t* p, float f) {
    auto u = std::bit_cast<std::uint32_t>(f);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
float get_float(const std::uint8_t* p) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return std::bit_cast<float>(u);
}
// Copies exactly N bytes, with no terminator or length, so a field's width is fixed by its type.
template <std::size_t N>
void put_text(std::uint8_t* p, const FixedText<N>& t) {
    std::memcpy(p, t.bytes.data(), N);
}
template <std::size_t N>
void get_text(const std::uint8_t* p, FixedText<N>& t) {
    std::memcpy(t.bytes.data(), p, N);
}

}  // namespace

// Each offset is the sum of the widths before it (2, 22, 52, 56, 60, ending at 68), without
// padding; decode must use the same ones.
FileDescription::Bytes FileDescription::encode() const {
    Bytes b{};
    put16(&b[0], record_count);
    put_text(&b[2], denomination);
    put_text(&b[22], variety);
    put_float(&b[52], face_value);
    put_text(&b[56], first_year);
    put_text(&b[60], file_name);
    return b;
}

FileDescription FileDescription::decode(std::span<const std::uint8_t, description_size> b) {
    FileDescription d;
    d.record_count = get16(&b[0]);
    get_text(&b[2], d.denomination);
    get_text(&b[22], d.variety);
    d.face_value = get_float(&b[52]);
    get_text(&b[56], d.first_year);
    get_text(&b[60], d.file_name);
    return d;
}

// coin_amounts reads offsets 30, 32 and 36 directly, so moving those fields means changing it too.
CoinRecord::Bytes CoinRecord::encode() const {
    Bytes b{};
    put_text(&b[0], date);
    put_text(&b[8], variety);
    put_text(&b[28], grade);
    put16(&b[30], quantity);
    put_float(&b[32], value);
    put_float(&b[36], cost);
    return b;
}

CoinRecord CoinRecord::decode(std::span<const std::uint8_t, coin_record_size> b) {
    CoinRecord r;
    get_text(&b[0], r.date);
    get_text(&b[8], r.variety);
    get_text(&b[28], r.grade);
    r.quantity = get16(&b[30]);
    r.value = get_float(&b[32]);
    r.cost = get_float(&b[36]);
    return r;
}

// Decoding zeros sets the text bytes to zero as well, whatever a default FixedText holds.
CoinRecord CoinRecord::zero() {
    Bytes zeros{};
    return decode(zeros);
}

}  // namespace quarvel::data

#include "cli/domain.h"

#include <array>

#include "rules/cp437.h"

namespace quarvel::cli {

namespace {

// The UTF-8 form of every byte, built once.
struct Utf8Table {
    std::array<std::string, 256> forms;
    Utf8Table() {
        for (int b = 0; b < 256; ++b) {
            rules::append_utf8(forms[static_cast<std::size_t>(b)],
                               rules::cp437_to_unicode(static_cast<std::uint8_t>(b)));
        }
    }
};

const Utf8Table& utf8_table() {
    static const Utf8Table table;
    return table;
}

}  // namespace

std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_cp437_as_utf8(out, bytes);
    return out;
}

void append_cp437_as_utf8(std::string& out, std::string_view bytes) {
    const Utf8Table& t = utf8_table();
    std::size_t run = 0;  // start of the printable ASCII not yet appended
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // These bytes only lengthen the run. In "ab", 0x82, "c" the run "ab" is appended at 0x82,
        // and "c" after the loop.
        if (b >= 0x20 && b < 0x7F) continue;
        out.append(bytes.data() + run, i - run);
        out += t.forms[b];
        run = i + 1;
    }
    out.append(bytes.data() + run, bytes.size() - run);
}

std::optional<std::string> utf8_to_cp437(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t c = 0;
        std::size_t len = 0;
        if (b < 0x80) {
            c = b, len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F, len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F, len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07, len = 4;
        } else {
            return std::nullopt;
        }
        if (i + len > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (cont & 0x3F);
        }
        // Overlong forms would let one character hide behind another.
        constexpr char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[len]) return std::nullopt;
        const std::optional<std::uint8_t> byte = rules::unicode_to_cp437(c);
        if (!byte) return std::nullopt;
        out.push_back(static_cast<char>(*byte));
        i += len;
    }
    return out;
}

}  // namespace quarvel::cli

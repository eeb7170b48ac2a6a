#include "rules/cp437_text.h"

#include <array>

#include "rules/cp437.h"

namespace quarvel::rules {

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
        const std::optional<char32_t> c = rules::next_utf8(text, i);
        if (!c) return std::nullopt;
        const std::optional<std::uint8_t> byte = rules::unicode_to_cp437(*c);
        if (!byte) return std::nullopt;
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

}  // namespace quarvel::rules

// The escapes of names in messages, and the UTF-8 test of outside text.
#include "rules/escaped_name.h"

#include <cstdint>

#include "rules/cp437.h"

namespace quarvel::rules {
namespace {

// True when the byte was written as an escape.
bool append_escape(std::string& out, unsigned char b) {
    if (b == '\\') {
        out += "\\\\";
        return true;
    }
    if (b >= 0x20 && b != 0x7F) return false;
    constexpr char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 0xF]);
    return true;
}

}  // namespace

std::string escaped_name(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (!append_escape(out, b)) append_utf8(out, cp437_to_unicode(b));
    }
    return out;
}

std::string escaped_text(std::string_view text) {
    std::string out;
    for (char ch : text) {
        if (!append_escape(out, static_cast<unsigned char>(ch))) out.push_back(ch);
    }
    return out;
}

bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = 0;
        char32_t c = 0;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F, len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F, len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07, len = 4;
        } else {
            return false;
        }
        if (i + len > text.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) return false;
            c = (c << 6) | (cont & 0x3F);
        }
        constexpr char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace quarvel::rules

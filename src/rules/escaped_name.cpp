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

std::string escaped_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == '\\' || !append_escape(out, static_cast<unsigned char>(ch))) out.push_back(ch);
    }
    return out;
}

bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (!next_utf8(text, i)) return false;
    }
    return true;
}

}  // namespace quarvel::rules

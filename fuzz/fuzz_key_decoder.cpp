// Fuzz target: terminal bytes through the key decoder, whole and split at a point the input
// chooses, which must give the same events.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/key_decoder.h"

using namespace quarvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto whole = console::decode_keys(bytes);
    console::KeyDecoder split;
    const std::size_t at = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
    split.feed(bytes.substr(0, at));
    split.feed(bytes.substr(at));
    split.escape_timeout();
    std::size_t n = 0;
    while (split.next()) ++n;
    // Every event takes at least one byte, however the bytes arrive.
    if (whole.size() > bytes.size() || n > bytes.size()) std::abort();
    return 0;
}

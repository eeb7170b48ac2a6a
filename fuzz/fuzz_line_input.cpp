// Fuzz target: keys through the line input (echo, Backspace, wrapping, the 255-character
// limit) on the 80x25 screen.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "support/scripted_backend.h"

using namespace quarvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    console::ScriptedBackend keys;
    console::Console con(keys);
    // The first byte places the cursor, as the screens that ask questions do.
    con.locate(1 + data[0] % 25, 1 + data[0] % 80);
    keys.keys(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    keys.keys("\r");
    try {
        for (int i = 0; i < 4; ++i) {
            const std::string line = con.read_line();
            if (line.size() > 255) std::abort();
        }
    } catch (const console::ScriptExhausted&) {
        // The keys ran out inside a line: the input simply ends there.
    }
    return 0;
}

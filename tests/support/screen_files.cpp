// The kept screens: reading, comparing and, when asked, rewriting them.
#include "support/screen_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "rules/cp437.h"

namespace quarvel::testing {

namespace {

// Turns a screen into two plain texts, one of characters and one of colours, and checks them
// against the stored pair. matches_screen_file drives it all: it renders both texts first, then
// either writes them and succeeds at once, or reads the stored pair and joins two row_diff results
// into one message. An empty joined diff is what counts as a match, so equality is decided line by
// line and not on the raw bytes.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Three bytes reach up to U+FFFF. For example U+2588 becomes E2 96 88: the top 4 bits give
        // 2, the middle 6 give 16 hex and the low 6 give 8.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// getline drops each '\n', and one at the very end starts no further line, so 25 terminated rows
// give 25 entries. Empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The rows that differ, each as the expected and the actual line; `label` names each row.
std::string row_diff(const std::string& want, const std::string& got, const auto& label) {
    std::vector<std::string> w = lines_of(want), g = lines_of(got);
    std::string out;
    // Runs to the longer of the two, so a missing or surplus row is reported against "(no line)"
    // and not passed over.
    for (std::size_t i = 0; i < std::max(w.size(), g.size()); ++i) {
        std::string a = i < w.size() ? w[i] : "(no line)";
        std::string b = i < g.size() ? g[i] : "(no line)";
        if (a == b) continue;
        out += label(i) + "\n  expected |" + a + "|\n  actual   |" + b + "|\n";
        // A mark under each differing column, for rows of one byte per column.
        if (a.size() == b.size() && a.size() == console::screen_cols) {
            std::string marks(a.size(), ' ');
            for (std::size_t c = 0; c < a.size(); ++c) {
                if (a[c] != b[c]) marks[c] = '^';
            }
            // The twelve spaces are as wide as "  expected |" and "  actual   |", which puts each
            // mark right below its column.
            out += "            " + marks + "\n";
        }
    }
    return out;
}

std::filesystem::path screen_path(std::string_view name, std::string_view extension) {
    return std::filesystem::path(QUARVEL_SCREENS_DIR) /
           (std::string(name) + std::string(extension));
}

bool updating() {
    const char* v = std::getenv("QUARVEL_UPDATE_SCREENS");
    return v != nullptr && std::string_view(v) == "1";
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives nullopt, which the caller can tell from an empty file,
    // read as an empty string.
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    // The name may hold a folder, as in "FUNCTION/NN-name", and opening a stream for writing
    // doesn't create one.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

std::string screen_utf8(const console::ScreenBuffer& screen) {
    std::string out;
    for (int r = 1; r <= console::screen_rows; ++r) {
        for (int c = 1; c <= console::screen_cols; ++c) {
            append_utf8(out, rules::cp437_to_unicode(screen.cell(r, c).ch));
        }
        out += '\n';
    }
    return out;
}

std::string screen_colours(const console::ScreenBuffer& screen) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    // Foreground goes first; the row labels in matches_screen_file depend on this order.
    for (bool background : {false, true}) {
        for (int r = 1; r <= console::screen_rows; ++r) {
            for (int c = 1; c <= console::screen_cols; ++c) {
                const console::Cell& cell = screen.cell(r, c);
                // The mask keeps the index within the sixteen digits; colour 12 is written as 'c'.
                out += hex[(background ? cell.bg : cell.fg) & 15];
            }
            out += '\n';
        }
    }
    return out;
}

::testing::AssertionResult matches_screen_file(const console::ScreenBuffer& screen,
                                               std::string_view name) {
    const std::string text = screen_utf8(screen), colours = screen_colours(screen);
    const auto text_path = screen_path(name, ".txt"), colour_path = screen_path(name, ".colours");
    // Returns before anything is read, so a rewriting run succeeds whatever the old files held.
    if (updating()) {
        write_file(text_path, text);
        write_file(colour_path, colours);
        return ::testing::AssertionSuccess() << "rewrote " << name;
    }
    const auto want_text = read_file(text_path), want_colours = read_file(colour_path);
    if (!want_text || !want_colours) {
        return ::testing::AssertionFailure()
               << "no kept screen " << text_path.string() << " (or its .colours); this is "
               << "the screen now (QUARVEL_UPDATE_SCREENS=1 keeps it):\n"
               << text;
    }
    std::string diff =
        row_diff(*want_text, text, [](std::size_t i) { return "row " + std::to_string(i + 1); });
    diff += row_diff(*want_colours, colours, [](std::size_t i) {
        // Both halves share one run of line numbers from 0. With 25 rows, index 4 is foreground
        // row 5 and index 30 is background row 6.
        return (i < console::screen_rows ? "foreground row " : "background row ") +
               std::to_string(i % console::screen_rows + 1);
    });
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "screen " << name << " differs from " << text_path.string() << ":\n"
           << diff << "the whole screen now:\n"
           << text;
}

}  // namespace quarvel::testing

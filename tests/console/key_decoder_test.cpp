// Terminal byte sequences to the program's keys and clicks, whole and split byte by byte.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel::console {
namespace {

// One event as text, so a failing case shows what came out: "k65" for a character,
// "x72" for an extended key, "c5,10" for a click at row 5 column 10.
std::string describe(const Event& e) {
    // A click or a resize returns from inside the switch; a key alone breaks out to the checks on
    // its bytes below.
    switch (e.kind) {
        case Event::Kind::click:
            return "c" + std::to_string(e.row) + "," + std::to_string(e.col);
        case Event::Kind::resize:
            return "resize";
        case Event::Kind::key:
            break;
    }
    // An extended key is two bytes, a zero and then the scan code, so Up gives "x72". The cast
    // matters for codes above 127: F11 is 133 and would print as -123 where char is signed.
    if (e.key.size() == 2 && e.key[0] == '\0') {
        return "x" + std::to_string(static_cast<unsigned char>(e.key[1]));
    }
    // Code page 437 characters need the same cast: e-acute is byte 130 and must not come out as
    // -126.
    if (e.key.size() == 1) return "k" + std::to_string(static_cast<unsigned char>(e.key[0]));
    // Any other length, zero included, or a two-byte key without the leading zero gives a text
    // that no case expects, so the comparison fails and shows the size.
    return "bad key of " + std::to_string(e.key.size()) + " bytes";
}

// Keeps the order of the events, and gives an empty list for none, so a case expecting {} fails on
// a single stray event.
std::vector<std::string> describe_all(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const Event& e : events) out.push_back(describe(e));
    return out;
}

// The events must match exactly, in number and order, in the notation of describe().
struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> events;
};

using namespace std::string_literals;

// Some literals are split because a hex escape takes in every hex digit after it: "\xac" followed
// directly by "a" would read as one escape. The s suffix keeps the bytes after an embedded zero.
// SGR clicks give the column before the row, in decimal. X10 clicks add 32 to each value, so 0x2a
// 0x25 is column 42 - 32 = 10, row 37 - 32 = 5.
const std::vector<Case> cases = {
    {"plain letters", "aZ5 ", {"k97", "k90", "k53", "k32"}},
    {"enter as CR", "\r", {"k13"}},
    {"enter as LF", "\n", {"k13"}},
    {"tab", "\t", {"k9"}},
    {"backspace as DEL", "\x7f", {"k8"}},
    {"backspace as BS", "\x08", {"k8"}},
    {"other control keys pass through", "\x01\x1a", {"k1", "k26"}},
    {"a zero byte is dropped", "a\0b"s, {"k97", "k98"}},
    {"lone escape", "\x1b", {"k27"}},
    {"two escapes", "\x1b\x1b", {"k27", "k27"}},
    {"escape then a letter", "\x1bq", {"k27", "k113"}},
    {"arrows, CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {"x72", "x80", "x77", "x75"}},
    {"arrows, SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {"x72", "x80", "x77", "x75"}},
    {"arrow with a modifier", "\x1b[1;5A", {"x72"}},
    {"shift tab", "\x1b[Z", {"x15"}},
    {"home and end, letters", "\x1b[H\x1b[F\x1bOH\x1bOF", {"x71", "x79", "x71", "x79"}},
    {"home and end, tilde", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {"x71", "x79", "x71", "x79"}},
    {"insert delete page up page down",
     "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {"x82", "x83", "x73", "x81"}},
    {"F1 to F4, SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {"x59", "x60", "x61", "x62"}},
    {"F1 to F5, tilde",
     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
     {"x59", "x60", "x61", "x62", "x63"}},
    {"F6 to F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {"x64", "x65", "x66", "x67", "x68"}},
    {"F11 and F12", "\x1b[23~\x1b[24~", {"x133", "x134"}},
    {"F keys, Linux console", "\x1b[[A\x1b[[E", {"x59", "x63"}},
    {"modified F5", "\x1b[15;2~", {"x63"}},
    {"keypad enter", "\x1bOM", {"k13"}},
    {"SGR left press", "\x1b[<0;10;5M", {"c5,10"}},
    {"SGR press with ctrl", "\x1b[<16;80;25M", {"c25,80"}},
    {"SGR release, right button, wheel, drag",
     "\x1b[<0;10;5m\x1b[<2;1;1M\x1b[<64;1;1M\x1b[<32;3;3M",
     {}},
    {"X10 left press", "\x1b[M\x20\x2a\x25", {"c5,10"}},
    {"X10 release is dropped", "\x1b[M\x23\x2a\x25", {}},
    {"X10 coordinates past 95", "\x1b[M\x20\xff\x39", {"c25,223"}},
    {"UTF-8 to code page 437", "\xc3\xa9\xe2\x94\x80\xc3\x9f", {"k130", "k196", "k225"}},
    {"UTF-8 without a code page 437 byte",
     "\xe2\x82\xac"
     "a",
     {"k97"}},
    {"four-byte UTF-8 dropped whole",
     "\xf0\x9f\x98\x80"
     "b",
     {"k98"}},
    {"broken UTF-8 keeps the next key",
     "\xc3"
     "a\x80"
     "b",
     {"k97", "k98"}},
    {"overlong UTF-8",
     "\xc0\xaf\xe0\x80\xaf"
     "c",
     {"k99"}},
    {"unknown CSI dropped whole", "\x1b[99~\x1b[?1;2c\x1b[200~x", {"k120"}},
    {"unknown SS3 dropped whole",
     "\x1bOz"
     "a",
     {"k97"}},
    {"focus reports dropped", "\x1b[I\x1b[O", {}},
    {"sequence broken off by a control byte", "\x1b[12\r", {"k13"}},
    {"sequence broken off by escape", "\x1b[1\x1b[A", {"x72"}},
    {"unfinished sequence at the end is dropped", "a\x1b[1;5", {"k97"}},
    {"unfinished UTF-8 at the end is dropped", "a\xe2\x94", {"k97"}},
    {"over-long sequence dropped with its tail", "\x1b[" + std::string(100, '1') + "~z", {"k122"}},
};

// A read from a terminal can end anywhere inside a sequence, so both ways of feeding must give the
// same events.
TEST(KeyDecoder, DecodesEachCaseWholeAndByteByByte) {
    for (const Case& c : cases) {
        EXPECT_EQ(describe_all(decode_keys(c.bytes)), c.events) << c.name << " (whole)";

        // A new decoder for each case, so bytes held from one case cannot alter the next.
        KeyDecoder decoder;
        std::vector<Event> got;
        for (char b : c.bytes) {
            // The explicit length of one passes a zero byte on as a byte; as a C string it would
            // be empty.
            decoder.feed(std::string_view(&b, 1));
            while (auto e = decoder.next()) got.push_back(*e);
        }
        // Feeding alone cannot tell the decoder that the input is over. The timeout settles what
        // it still holds: a lone ESC becomes "k27", while an unfinished "\x1b[1;5" gives nothing.
        // The events are then drained once more.
        decoder.escape_timeout();
        while (auto e = decoder.next()) got.push_back(*e);
        EXPECT_EQ(describe_all(got), c.events) << c.name << " (byte by byte)";
    }
}

TEST(KeyDecoder, EscapeWaitsForTheDelayBeforeItCounts) {
    KeyDecoder decoder;
    decoder.feed("\x1b");
    EXPECT_FALSE(decoder.next()) << "a lone ESC may still start a sequence";
    EXPECT_TRUE(decoder.waiting());
    decoder.feed("[");
    EXPECT_FALSE(decoder.next());
    decoder.feed("B");
    // ASSERT stops the test here, since the next line dereferences the result of next().
    ASSERT_TRUE(decoder.has_event());
    EXPECT_EQ(describe(*decoder.next()), "x80");
    // A completed sequence ends the waiting by itself, with no timeout needed.
    EXPECT_FALSE(decoder.waiting());

    decoder.feed("\x1b");
    decoder.escape_timeout();
    ASSERT_TRUE(decoder.has_event());
    EXPECT_EQ(describe(*decoder.next()), "k27");
    EXPECT_FALSE(decoder.waiting());

    // After the timeout a fresh start, not the tail of the dropped sequence.
    decoder.feed("\x1b[1");
    // This drops the held "\x1b[1" without an event. Were it kept, the "x" would be taken as the
    // final byte of that sequence and lost.
    decoder.escape_timeout();
    decoder.feed("x");
    EXPECT_EQ(describe(*decoder.next()), "k120");
    EXPECT_FALSE(decoder.next());
}

}  // namespace
}  // namespace quarvel::console

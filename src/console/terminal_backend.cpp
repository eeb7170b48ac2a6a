// The ncursesw terminal backend. Input is read from the file descriptor and decoded by
// KeyDecoder (keypad off), so Escape, mouse reports and UTF-8 are handled the same everywhere.
#include "console/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "console/key_decoder.h"
#include "rules/cp437.h"

// Last: ncurses defines function-like macros (clear, erase, move, refresh) that would break
// any standard header read after it.
// clang-format off
#include <ncurses.h>
// clang-format on

namespace quarvel::console {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int default_escape_delay_ms = 25;
constexpr std::string_view mouse_on = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view mouse_off = "\x1b[?1006l\x1b[?1000l";
constexpr std::string_view too_small_notice = "Please enlarge the terminal to 80x25";

// PC colour number to the ANSI number the terminal uses: PC counts blue first, ANSI red.
constexpr std::array<short, 16> pc_to_ansi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Rows are compared as bytes: a cell must have no padding.
static_assert(std::has_unique_object_representations_v<Cell>);

constexpr std::array<int, 3> stop_signals = {SIGINT, SIGTERM, SIGHUP};

// Written by the signal handler, read by poll().
volatile std::sig_atomic_t caught_signal = 0;
volatile std::sig_atomic_t resize_pending = 0;
// The write end of the pipe that wakes poll() when a signal arrives between its check of
// the flags and its wait.
volatile std::sig_atomic_t wake_fd = -1;

// The terminal as restore_terminal_now() sees it.
bool terminal_active = false;
bool backend_exists = false;

void on_signal(int signal_number) {
    const int saved_errno = errno;
    if (signal_number == SIGWINCH) {
        resize_pending = 1;
    } else {
        caught_signal = signal_number;
    }
    const int fd = wake_fd;
    if (fd >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved_errno;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the terminal is gone; nothing more to tell it
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

int escape_delay_from(const std::optional<std::string>& setting) {
    if (!setting) return default_escape_delay_ms;
    int value = 0;
    const char* text = setting->c_str();
    const char* end = text + setting->size();
    const auto [stop, ec] = std::from_chars(text, end, value);
    if (ec != std::errc{} || stop != end || value < 0 || value > 10000)
        return default_escape_delay_ms;
    return value;
}

bool codeset_is_utf8() {
    const std::string_view codeset = nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "utf8";
}

// Only the character type: the numeric and time categories stay "C" so that number
// formatting elsewhere in the program does not change with the user's locale. A locale
// that is not UTF-8 is kept as it is: the frames are then drawn with the terminal's own
// line characters, since UTF-8 sent to such a terminal would be noise.
bool take_character_locale() {
    std::setlocale(LC_CTYPE, "");
    return codeset_is_utf8();
}

// How light a colour looks, by PC colour number: without colours, a cell is shown in reverse
// video when its background is lighter than its text, so boxes, buttons and the pointer
// stand out from the dark screen around them.
constexpr std::array<int, 16> lightness = {0, 1, 4, 6, 2, 3, 5, 8, 7, 9, 12, 14, 10, 11, 13, 15};

// The terminal's own line characters (or ncurses' +, - and | where it has none) for the
// code page 437 drawing characters: each by the letter ncurses keeps it under in acs_map
// (ACS_HLINE is NCURSES_ACS('q')), which holds the terminal's characters once it is set up.
struct LineCharacters {
    std::array<std::uint8_t, 5> cp437;  // the bytes shown by it, the unused places 0
    char acs;
};
constexpr LineCharacters line_characters[] = {
    {{196, 205}, 'q'},                 // ACS_HLINE
    {{179, 186}, 'x'},                 // ACS_VLINE
    {{218, 201, 213, 214}, 'l'},       // ACS_ULCORNER
    {{191, 187, 183, 184}, 'k'},       // ACS_URCORNER
    {{192, 200, 211, 212}, 'm'},       // ACS_LLCORNER
    {{217, 188, 189, 190}, 'j'},       // ACS_LRCORNER
    {{195, 204, 198, 199}, 't'},       // ACS_LTEE
    {{180, 185, 181, 182}, 'u'},       // ACS_RTEE
    {{194, 203, 209, 210}, 'w'},       // ACS_TTEE
    {{193, 202, 207, 208}, 'v'},       // ACS_BTEE
    {{197, 206, 215, 216}, 'n'},       // ACS_PLUS
    {{219, 220, 223, 221, 222}, '0'},  // ACS_BLOCK
    {{176, 177, 178}, 'a'},            // ACS_CKBOARD
    {{248}, 'f'},                      // ACS_DEGREE
    {{241}, 'g'},                      // ACS_PLMINUS
    {{249, 250, 254}, '~'},            // ACS_BULLET
};
// The acs_map letter of every code page 437 byte, 0 for a byte with none.
constexpr std::array<char, 256> acs_letters = [] {
    std::array<char, 256> letters{};
    for (const LineCharacters& l : line_characters) {
        for (std::uint8_t ch : l.cp437) {
            if (ch != 0) letters[ch] = l.acs;
        }
    }
    return letters;
}();

// The terminal's line character for a code page 437 byte; 0 for the rest.
chtype line_character(std::uint8_t ch) {
    const char letter = acs_letters[ch];
    return letter != 0 ? NCURSES_ACS(letter) : 0;
}

void restore_on_terminate() {
    static const std::terminate_handler previous = std::set_terminate([] {
        restore_terminal_now();
        if (previous != nullptr) previous();
        std::abort();
    });
}

}  // namespace

struct TerminalBackend::State {
    SCREEN* screen = nullptr;
    int wake_read = -1;
    int wake_write = -1;
    std::array<struct sigaction, stop_signals.size()> old_stop_actions{};
    struct sigaction old_winch_action {};

    KeyDecoder decoder;
    int escape_delay_ms = default_escape_delay_ms;
    SteadyClock::time_point last_byte_at{};

    // The screen as last given to present(), and as the terminal now shows it.
    ScreenBuffer::Grid latest{};
    ScreenBuffer::Grid shown{};
    int cursor_row = 1;
    int cursor_col = 1;
    int border = 0;
    int shown_border = -1;
    bool full_redraw = true;

    int lines = 0;
    int columns = 0;
    int top = 0;   // rows above the screen
    int left = 0;  // columns left of it
    bool too_small = false;

    bool colours = false;
    bool utf8 = true;
    bool reporting_clicks = false;
    int colour_count = 0;
    short next_pair = 1;
    std::array<short, 256> pairs{};  // by terminal foreground * 16 + background; 0 unmade

    void measure();
    void resize();
    void draw();
    void draw_margin();
    void put_cell(int y, int x, const Cell& cell);
    void style(int fg, int bg, attr_t& attributes, short& pair);
    short pair_for(short fg, short bg);
    std::optional<Event> take_event();
    void read_input();
    void take_signals();
    void give_back_signals();
};

// Before ncurses starts, so that it leaves these signals to us. No SA_RESTART: a signal
// must cut a wait short at once.
void TerminalBackend::State::take_signals() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (std::size_t i = 0; i < stop_signals.size(); ++i) {
        ::sigaction(stop_signals[i], &action, &old_stop_actions[i]);
    }
    // A resize only wakes poll() through the pipe; other calls carry on undisturbed.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, &old_winch_action);
}

// The signal actions found at the start back in place, and the wake pipe closed.
void TerminalBackend::State::give_back_signals() {
    for (std::size_t i = 0; i < stop_signals.size(); ++i) {
        ::sigaction(stop_signals[i], &old_stop_actions[i], nullptr);
    }
    ::sigaction(SIGWINCH, &old_winch_action, nullptr);
    wake_fd = -1;
    ::close(wake_read);
    ::close(wake_write);
}

void TerminalBackend::State::measure() {
    lines = LINES;
    columns = COLS;
    too_small = lines < screen_rows || columns < screen_cols;
    top = too_small ? 0 : (lines - screen_rows) / 2;
    left = too_small ? 0 : (columns - screen_cols) / 2;
}

void TerminalBackend::State::resize() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    measure();
    full_redraw = true;
    clearok(curscr, TRUE);
    draw();
}

short TerminalBackend::State::pair_for(short fg, short bg) {
    short& pair = pairs[static_cast<std::size_t>(fg * 16 + bg)];
    if (pair == 0 && next_pair < COLOR_PAIRS && init_pair(next_pair, fg, bg) == OK) {
        pair = next_pair++;
    }
    return pair;
}

void TerminalBackend::State::style(int fg, int bg, attr_t& attributes, short& pair) {
    attributes = A_NORMAL;
    pair = 0;
    if (!colours) {
        if (lightness[static_cast<std::size_t>(bg & 15)] >
            lightness[static_cast<std::size_t>(fg & 15)]) {
            attributes |= A_REVERSE;
        }
        if (fg >= 8) attributes |= A_BOLD;
        return;
    }
    short term_fg = pc_to_ansi[static_cast<std::size_t>(fg & 15)];
    short term_bg = pc_to_ansi[static_cast<std::size_t>(bg & 15)];
    if (colour_count < 16) {
        // Eight colours: bright foregrounds by bold, bright backgrounds as their dark half.
        if (term_fg >= 8) attributes |= A_BOLD;
        term_fg = static_cast<short>(term_fg & 7);
        term_bg = static_cast<short>(term_bg & 7);
    }
    pair = pair_for(term_fg, term_bg);
}

void TerminalBackend::State::put_cell(int y, int x, const Cell& cell) {
    attr_t attributes = A_NORMAL;
    short pair = 0;
    style(cell.fg, cell.bg, attributes, pair);
    if (!colours && cell.stand_out) attributes |= A_REVERSE;
    wchar_t wide = static_cast<wchar_t>(rules::cp437_to_unicode(cell.ch));
    if (!utf8 && cell.ch >= 128) {
        if (const chtype line = line_character(cell.ch); line != 0) {
            mvaddch(y, x, line | attributes | COLOR_PAIR(pair));
            return;
        }
        // A character the locale cannot show is shown as one it can, keeping the columns.
        std::array<char, MB_LEN_MAX> bytes{};
        std::mbstate_t state{};
        if (std::wcrtomb(bytes.data(), wide, &state) == static_cast<std::size_t>(-1)) wide = L'?';
    }
    const wchar_t text[2] = {wide, L'\0'};
    cchar_t shape{};
    setcchar(&shape, text, attributes, pair, nullptr);
    // The bottom right corner reports ERR, as the cursor cannot move past it; it is drawn.
    mvadd_wch(y, x, &shape);
}

void TerminalBackend::State::draw_margin() {
    const Cell blank{' ', static_cast<std::uint8_t>(border), static_cast<std::uint8_t>(border)};
    for (int y = 0; y < lines; ++y) {
        const bool inside_rows = y >= top && y < top + screen_rows;
        for (int x = 0; x < columns; ++x) {
            if (inside_rows && x == left) x += screen_cols;
            if (x >= columns) break;
            put_cell(y, x, blank);
        }
    }
    shown_border = border;
}

void TerminalBackend::State::draw() {
    if (!terminal_active) return;
    if (too_small) {
        if (full_redraw) {
            attrset(A_NORMAL);
            erase();
            mvaddnstr(0, 0, too_small_notice.data(),
                      std::min(columns, static_cast<int>(too_small_notice.size())));
            refresh();
            full_redraw = false;
        }
        return;
    }
    if (full_redraw || border != shown_border) draw_margin();
    for (int r = 0; r < screen_rows; ++r) {
        // Most frames change a few rows (the menu's clock one): the others are passed over
        // with one comparison of their bytes.
        if (!full_redraw && std::memcmp(latest[r].data(), shown[r].data(), sizeof latest[r]) == 0) {
            continue;
        }
        for (int c = 0; c < screen_cols; ++c) {
            const Cell& cell = latest[r][c];
            if (!full_redraw && cell == shown[r][c]) continue;
            put_cell(top + r, left + c, cell);
            shown[r][c] = cell;
        }
    }
    full_redraw = false;
    const int row = std::clamp(cursor_row, 1, screen_rows);
    const int col = std::clamp(cursor_col, 1, screen_cols);
    move(top + row - 1, left + col - 1);
    refresh();
}

std::optional<Event> TerminalBackend::State::take_event() {
    while (auto event = decoder.next()) {
        // Keys typed at the notice would act on a screen nobody can see. Ctrl+C is a
        // signal, not a key, so it still ends the program.
        if (too_small) continue;
        if (event->kind != Event::Kind::click) return event;
        event->row -= top;
        event->col -= left;
        if (event->row >= 1 && event->row <= screen_rows && event->col >= 1 &&
            event->col <= screen_cols) {
            return event;
        }
    }
    return std::nullopt;
}

void TerminalBackend::State::read_input() {
    std::array<char, 512> bytes{};
    const ssize_t n = ::read(STDIN_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
        decoder.feed(std::string_view(bytes.data(), static_cast<std::size_t>(n)));
        last_byte_at = SteadyClock::now();
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of input or an error: the terminal has gone, as after a hang-up.
    caught_signal = SIGHUP;
}

TerminalBackend::TerminalBackend(const TerminalSettings& settings)
    : state_(std::make_unique<State>()) {
    if (backend_exists) throw std::logic_error("a terminal backend is already open");
    State& s = *state_;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    s.wake_read = fds[0];
    s.wake_write = fds[1];
    caught_signal = 0;
    resize_pending = 0;
    wake_fd = s.wake_write;

    s.take_signals();

    s.utf8 = take_character_locale();
    s.escape_delay_ms = escape_delay_from(settings.escape_delay);

    s.screen = newterm(settings.term ? settings.term->c_str() : nullptr, stdout, stdin);
    if (s.screen == nullptr) {
        s.give_back_signals();
        throw std::runtime_error("cannot use the terminal (TERM=" + settings.term.value_or("") +
                                 ")");
    }
    // Until a screen has been suspended once, ncurses flushes its output after every cursor
    // move, so a frame leaves in dozens of small writes. Suspending it here, before anything
    // is drawn, makes the first refresh resume it, and from then on each frame is one write.
    endwin();
    backend_exists = true;
    terminal_active = true;
    static const bool at_exit_registered = std::atexit(restore_terminal_now) == 0;
    (void)at_exit_registered;
    restore_on_terminate();

    cbreak();  // Ctrl+C stays a signal, so it ends the program with the terminal restored
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    curs_set(1);
    if (has_colors() && !settings.no_color) {
        start_color();
        // Pair 0, which ncurses goes back to at the end of every frame, becomes the terminal's
        // own colours: the reset is then one short sequence instead of a reset followed by
        // white on black.
        use_default_colors();
        s.colours = true;
        s.colour_count = COLORS;
    }
    s.measure();
}

TerminalBackend::~TerminalBackend() {
    State& s = *state_;
    restore_terminal_now();
    delscreen(s.screen);
    s.give_back_signals();
    backend_exists = false;
}

void TerminalBackend::present(const ScreenBuffer& screen) {
    State& s = *state_;
    s.latest = screen.grid();
    s.cursor_row = screen.row();
    s.cursor_col = screen.col();
    s.border = number_of((screen.border)());  // parenthesised: ncurses has a border macro
    // A long listing presents without polling; it should follow a resize all the same.
    if (resize_pending != 0) {
        resize_pending = 0;
        s.resize();
        return;
    }
    s.draw();
}

std::optional<Event> TerminalBackend::poll(int timeout_ms) {
    State& s = *state_;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    const auto escape_delay = std::chrono::milliseconds(s.escape_delay_ms);
    // Rounded up, so that a wait never ends just short of its time and spins.
    const auto ms_until = [](SteadyClock::time_point then, SteadyClock::time_point now) {
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(then - now).count());
    };
    bool looked = false;
    for (;;) {
        if (caught_signal != 0) throw Interrupted{caught_signal};
        if (resize_pending != 0) {
            resize_pending = 0;
            s.resize();
            return Event{Event::Kind::resize, {}, 0, 0};
        }
        if (auto event = s.take_event()) return event;

        const auto now = SteadyClock::now();
        if (s.decoder.waiting() && now >= s.last_byte_at + escape_delay) {
            s.decoder.escape_timeout();
            continue;
        }
        int wait_ms = -1;
        if (timeout_ms >= 0) {
            wait_ms = std::max(ms_until(deadline, now), 0);
            // Even without time to wait, the terminal is looked at once.
            if (wait_ms == 0 && looked) return std::nullopt;
        }
        if (s.decoder.waiting()) {
            const int escape_ms = ms_until(s.last_byte_at + escape_delay, now);
            if (wait_ms < 0 || escape_ms < wait_ms) wait_ms = escape_ms;
        }

        std::array<pollfd, 2> fds{{{STDIN_FILENO, POLLIN, 0}, {s.wake_read, POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds.size(), wait_ms);
        looked = true;
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (fds[1].revents != 0) {
            std::array<char, 64> drain{};
            while (::read(s.wake_read, drain.data(), drain.size()) > 0) {
            }
        }
        if (fds[0].revents & POLLIN) {
            s.read_input();
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            caught_signal = SIGHUP;
        }
    }
}

void TerminalBackend::beep() {
    if (terminal_active) ::beep();
}

void TerminalBackend::show_mouse(bool) {}

void TerminalBackend::redraw() {
    State& s = *state_;
    s.full_redraw = true;
    clearok(curscr, TRUE);
    s.draw();
}

void TerminalBackend::report_clicks(bool on) {
    State& s = *state_;
    if (on == s.reporting_clicks || !terminal_active) return;
    s.reporting_clicks = on;
    // Sent straight away: ncurses has nothing of its own waiting at this point.
    write_all(STDOUT_FILENO, on ? mouse_on : mouse_off);
}

std::unique_ptr<Backend> make_terminal_backend(const TerminalSettings& settings) {
    return std::make_unique<TerminalBackend>(settings);
}

void restore_terminal_now() {
    if (!terminal_active) return;
    terminal_active = false;
    endwin();
    write_all(STDOUT_FILENO, mouse_off);
}

}  // namespace quarvel::console

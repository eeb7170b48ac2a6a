// The main menu, start-up dialogue, quit box and error trap.
#include "shell/main_menu.h"

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "data/failure.h"
#include "shell/control.h"
#include "shell/numbers.h"
#include "shell/printer_setup.h"
#include "shell/screens.h"
#include "shell/texts.h"

namespace quarvel::shell {
namespace {

void frame(Session& s, int top, int left, int bottom, int right) {
    auto& scr = s.con.screen();
    const console::FrameCharacters& f = console::double_frame;
    scr.put(top, left, f.top_left);
    scr.put(top, right, f.top_right);
    scr.put(bottom, left, f.bottom_left);
    scr.put(bottom, right, f.bottom_right);
    for (int c = left + 1; c < right; ++c) {
        scr.put(top, c, f.horizontal);
        scr.put(bottom, c, f.horizontal);
    }
    for (int r = top + 1; r < bottom; ++r) {
        scr.put(r, left, f.vertical);
        scr.put(r, right, f.vertical);
    }
}

// What went wrong, as the error trap shows it and the log keeps it, whatever was thrown: a
// data failure as it is; a printer or device failure with the printer as the user set it (a
// file, or "|command"); the library's own failures (memory, a position past an end, a text
// too long) under the numbers the program has for them. Anything else (the end by a signal)
// is thrown on. Called only inside a catch clause.
data::Error failure_in_flight(const Session& s) {
    try {
        throw;
    } catch (const data::Error& e) {
        return e;
    } catch (const console::DeviceFailure& d) {
        const std::string printer =
            s.settings.printer.empty() ? std::string(default_printer_file) : s.settings.printer;
        if (d.device_fault) {
            return data::Error(data::error::device_fault, d.errno_value, printer,
                               "the printer command failed (its messages are above)");
        }
        return data::Error(data::error_number_for_errno(d.errno_value), d.errno_value, printer);
    } catch (const std::bad_alloc&) {
        return data::Error(data::error::out_of_memory, 0, {}, "out of memory");
    } catch (const std::out_of_range&) {
        return data::Error(data::error::subscript_out_of_range, 0, {},
                           "a position past the end of a list or a text");
    } catch (const std::length_error&) {
        return data::Error(data::error::out_of_string_space, 0, {}, "a text grew too long");
    }
}

// The error the trap is about to show, in the log with its file and cause. For a drive
// that is not ready the cause names the folder standing for it and what sets that folder,
// since the screen only says 71.
void log_failure(Session& s, const data::Error& f) {
    std::string why = data::reason(f);
    if (f.number == data::error::disk_not_ready) {
        for (const auto& [letter, folder] :
             {std::pair{'A', s.settings.drive_a}, std::pair{'B', s.settings.drive_b}}) {
            if (f.path != folder) continue;
            why = "drive " + std::string(1, letter) + ": is the folder " + folder +
                  ", which is missing (QUARVEL_DRIVE_" + std::string(1, letter) +
                  " sets it; the default is " + std::string(1, letter) +
                  " in the collection folder)";
        }
    }
    s.log.error(s.log.function(), f.number, f.path, why);
}

std::string function_name(std::string_view label) {
    const auto first = label.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(label.substr(first, label.find_last_not_of(' ') - first + 1));
}

const MenuEntry quit_entry{quit_key, 17, 45, " Quit Session          ", {}};
// Where the key typed is echoed.
constexpr int echo_row = 11, echo_col = 40;
constexpr int clock_row = 22, clock_col = 26;

void end_sequence(Session& s) {
    s.close_all();
    s.con.colour(Colour::light_grey, Colour::blue);
    s.con.border(Colour::black);
}

// Quit: true when the user confirmed.
bool quit_box(Session& s) {
    return button_box(s, "", {12, 10, 14, 70}, "CONTINUE", "QUIT", "") != Button::first;
}

void clock_line(Session& s, std::string& shown) {
    auto now = s.clock.now();
    std::string line(" ");
    line.append(console::date_text(now))
        .append("  -  ")
        .append(console::time_text(now))
        .append(" ");
    if (line == shown) return;
    shown = line;
    auto& c = s.con;
    int row = c.screen().row(), col = c.screen().col();
    c.colour(Colour::bright_white, Colour::blue);
    c.print_at(clock_row, clock_col, line);
    c.locate(row, col);
}

const MenuEntry* entry_for(const MenuTable& menu, std::string_view key) {
    if (key.size() != 1) return nullptr;
    if (key[0] == quit_key) return &quit_entry;
    for (const MenuEntry& e : menu) {
        if (e.key == key[0]) return e.function ? &e : nullptr;
    }
    return nullptr;
}

// Waits for a menu key; returns its entry. A function not built yet is refused like an
// unknown key.
const MenuEntry& read_menu_key(Session& s, const MenuTable& menu) {
    std::string shown;
    for (;;) {
        clock_line(s, shown);
        // The clock shows whole seconds: the wait ends when the next one is due.
        std::string k = s.con.read_key(s.clock.ms_until_next_second());
        if (k.empty()) continue;
        const std::string key = upper(k);
        s.con.colour(Colour::bright_white, Colour::blue);
        s.con.print_at(echo_row, echo_col, key);
        s.con.newline();
        if (const MenuEntry* e = entry_for(menu, key)) return *e;
        s.con.beep();
    }
}

}  // namespace

void draw_main_menu(Session& s, const MenuTable& menu) {
    auto& c = s.con;
    c.colour(Colour::light_grey, Colour::blue);
    c.border(Colour::magenta);
    c.clear();
    c.colour(Colour::light_magenta, Colour::blue);
    c.clear();
    frame(s, 2, 5, 20, 75);
    c.fg(Colour::light_green);
    frame(s, 3, 7, 19, 73);
    c.bg(Colour::blue);
    for (int r = 4; r <= 18; ++r) c.print_at(r, 9, std::string(63, ' '));
    c.colour(Colour::yellow, Colour::blue);
    c.print_at(1, 33, "QUARVEL v1.1");
    c.colour(Colour::light_cyan, Colour::blue);
    for (const MenuEntry& e : menu) c.print_at(e.row, e.col, e.label);
    c.print_at(quit_entry.row, quit_entry.col, quit_entry.label);
    c.colour(Colour::yellow, Colour::blue);
    const auto key_letter = [&](const MenuEntry& e) {
        const auto at = static_cast<int>(e.label.find(e.key));
        c.print_at(e.row, e.col + at, std::string(1, e.key));
    };
    for (const MenuEntry& e : menu) key_letter(e);
    key_letter(quit_entry);
    prompt_colour(s);
    c.print_at(21, 20, " ON ALL SCREENS ENTER ? TO RETURN TO MENU ");
    c.colour(Colour::light_cyan, Colour::blue);
    c.print_at(23, 12, " BRANTOS  - COIN INVENTORY PROGRAM ");
    standard_colour(s);
    c.colour(Colour::bright_white, Colour::blue);
}

bool open_master_at_start(Session& s) {
    auto& c = s.con;
    // A scratch file left by a crash is never the only copy of anything: the rename it was
    // waiting for had not happened. COINMSTR.BAK stays: it may be the last good master.
    for (std::string_view scratch : {data::coin_scratch_name, data::master_scratch_name}) {
        try {
            if (s.fs.kind(std::string(scratch)) != data::FileKind::missing)
                s.fs.remove(std::string(scratch));
        } catch (const data::Error&) {
            // A read-only folder keeps it; it does no harm there.
        }
    }
    for (;;) {
        s.open_master();
        std::uint64_t length = s.master().length();
        if (length > 0) {
            s.master_count = data::count_from_length(length);
            return true;
        }
        // The open made an empty file; it is not a master file.
        s.close_all();
        s.fs.remove(data::master_file_name);
        std::string answer;
        do {
            c.clear();
            c.fg(Colour::bright_white);
            c.print("MASTER FILE NOT FOUND. IF YOU ARE USING A SINGLE DRIVE");
            c.newline();
            c.print("SYSTEM, PLACE THE FILES DISK IN DRIVE A. PRESS 1 AND ENTER.");
            c.newline();
            c.newline();
            c.print("IF YOU ARE USING A HARD DRIVE, THE FILE COINMSTR MUST");
            c.newline();
            c.print("BE COPIED TO YOUR HARD DRIVE. PRESS 2 AND ENTER");
            c.newline();
            if (s.fs.kind(data::master_backup_name) == data::FileKind::regular) {
                c.newline();
                c.print(
                    "COINMSTR.BAK HOLDS THE LAST MASTER FILE: RENAME IT TO COINMSTR AND PRESS 1.");
                c.newline();
            }
            answer = c.read_line();
            if (answer == "2") return false;
        } while (answer != "1");
    }
}

void error_trap(Session& s, int number) {
    auto& c = s.con;
    s.printer.abandon_job();
    c.clear();
    c.locate(12, 12);
    c.print("AN UNSPECIFIED ERROR HAS OCCURED. #");
    c.print(list_form(number));
    c.newline();
    c.tab(10);
    c.print("PRESS ENTER TO CONTINUE THE PROGRAM");
    std::string scratch = c.read_line();
    s.close_all();
    // A failure here is not trapped again: it ends the program.
    s.open_master();
}

namespace {

void trap(Session& s, const data::Error& e) {
    log_failure(s, e);
    error_trap(s, e.number);
}

}  // namespace

int run_program(Session& s, const MenuTable& menu) {
    if (!open_master_at_start(s)) {
        end_sequence(s);
        return 0;
    }
    for (;;) {
        try {
            draw_main_menu(s, menu);
            s.log.set_function("");
            const MenuEntry& chosen = read_menu_key(s, menu);
            s.log.set_function(function_name(chosen.label));
            s.log.event(s.log.function(), "entered");
            if (&chosen == &quit_entry) {
                if (quit_box(s)) {
                    end_sequence(s);
                    return 0;
                }
                continue;
            }
            chosen.function(s);
        } catch (const BackToMenu&) {
            // The screen asked for the menu directly.
        } catch (...) {
            trap(s, failure_in_flight(s));
            continue;
        }
        try {
            s.printer.end_job();
        } catch (...) {
            // A printer that failed, or a printer file that could not be opened for the
            // job's first line.
            trap(s, failure_in_flight(s));
            continue;
        }
        // Every way back to the menu leaves only the master file open.
        for (Slot slot : {Slot::coin, Slot::source, Slot::transfer, Slot::spare}) s.close(slot);
    }
}

}  // namespace quarvel::shell

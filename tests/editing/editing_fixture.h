// A session with one coin file in the master file, and the keys that reach its browser.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/keys.h"
#include "editing/record_browser.h"
#include "support/harness.h"
#include "support/scripted_backend.h"

namespace quarvel::testing {

// Script characters that stand for extended keys.
inline constexpr char up = '\x01', down = '\x02', left = '\x03';
inline constexpr std::string_view coin_file_name = "000001A1";

inline std::string year(int n) {
    return std::to_string(1900 + n);
}
// Six lines: a new record's or a change's fields, in order.
inline std::string fields(std::string_view date, std::string_view variety = "",
                          std::string_view grade = "", std::string_view quantity = "",
                          std::string_view cost = "", std::string_view value = "") {
    std::string t;
    for (std::string_view f : {date, variety, grade, quantity, cost, value}) {
        t += f;
        t += '\r';
    }
    return t;
}

class EditingTest : public SessionTest {
  protected:
    // The master file holds one FileDescription counting `count` records; the coin file
    // holds `on_disk` numbered records (record n dated 1900 + n), `count` when negative.
    void coin_file(int count, int on_disk = -1) {
        write_master({description(count, "SMALL CENT", "INDIAN HEAD", 1, "1859",
                                  std::string(coin_file_name))});
        write_coins(std::string(coin_file_name), numbered_coins(on_disk < 0 ? count : on_disk));
        open_master();
    }
    // Face value 1, item 1.
    void choose_file() {
        keys.line("1");
        keys.line("1");
    }
    // Queues `script`: its characters as keys, `up`, `down` and `left` as cursor keys.
    void script(std::string_view text) {
        for (char c : text) {
            if (c == up) {
                keys.extended(console::key::scan_up);
            } else if (c == down) {
                keys.extended(console::key::scan_down);
            } else if (c == left) {
                keys.extended(console::key::scan_left);
            } else {
                keys.keys(std::string(1, c));
            }
        }
    }
    // Runs `fn` until its keys run out; false when it ended first.
    bool runs_out_of_keys(const shell::MenuFunction& fn) {
        try {
            run(fn);
        } catch (const console::ScriptExhausted&) {
            return true;
        }
        return false;
    }
    // E, the file chosen, then `text`; true when the browser waits for more keys.
    bool edit(std::string_view text) {
        choose_file();
        script(text);
        return runs_out_of_keys(editing::edit_one_file);
    }
    // The screen's first record, as row 1 shows it at a wait.
    int first_shown() const { return std::stoi(row(1).substr(0, 9)); }
    bool at_end_wait() const { return at(21, 24, 11) == " MENU      "; }
    bool at_page_wait() const { return at(21, 15, 21) == " ENTER = NEXT SCREEN "; }
    int count_on_disk() const { return read_master().at(0).record_count; }
    // The record's date as a browser line shows it (4 characters at column 5).
    std::string date_at(int r) const { return at(r, 5, 4); }
};

}  // namespace quarvel::testing

// A whole session over the scripted console in a temporary data directory, with builders
// for fixture files and readers for what ended up on disk.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/printer.h"
#include "data/file_system.h"
#include "data/records.h"
#include "shell/main_menu.h"
#include "shell/session.h"
#include "support/faulty_file_system.h"
#include "support/memory_printer.h"
#include "support/screen_files.h"
#include "support/scripted_backend.h"

namespace quarvel::testing {

data::FileDescription description(int count, std::string_view denomination,
                                  std::string_view variety, float face_value,
                                  std::string_view first_year, std::string_view file_name);
data::CoinRecord coin(std::string_view date, std::string_view variety, std::string_view grade,
                      int quantity, float value, float cost);
// The program's menu with only `functions` built, each given by its key.
shell::MenuTable menu_with(std::initializer_list<std::pair<char, shell::MenuFunction>> functions);
// The function slot of `key` in `menu`.
shell::MenuFunction& function_of(shell::MenuTable& menu, char key);
// What the program's menu runs for `key`.
shell::MenuFunction menu_function(char key);
// `n` records with dates 1901, 1902, ... and otherwise plain contents.
std::vector<data::CoinRecord> numbered_coins(int n, int first_year = 1901);

// Runs in a fresh temporary directory that is the current directory while the test runs.
class SessionTest : public ::testing::Test {
  protected:
    SessionTest();
    ~SessionTest() override;

    // Fixture files.
    void write_master(const std::vector<data::FileDescription>& descriptions);
    void write_coins(const std::string& name, const std::vector<data::CoinRecord>& records);
    void write_bytes(const std::string& name, const std::string& bytes);
    std::vector<data::FileDescription> read_master() const;
    std::vector<data::CoinRecord> read_coins(const std::string& name) const;
    std::string read_bytes(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Opens COINMSTR as file #1 and counts it, as start-up does.
    void open_master();
    // Runs one function the way the main menu does; true when it ended by returning,
    // false when it left through BackToMenu. A failure propagates.
    bool run(const shell::MenuFunction& fn);
    // Runs one function and, for a failure, the error trap, as the menu loop would;
    // returns the error number, 0 when none.
    int run_trapped(const shell::MenuFunction& fn);
    // Runs the whole program with `functions` until it ends; the script must end it.
    int run_program(const shell::MenuTable& menu);

    std::string screen() const { return con.screen().to_text(); }
    std::string row(int r) const { return con.screen().row_text(r); }
    // Text of row `r` from column `col`, `len` characters.
    std::string at(int r, int col, int len) const { return row(r).substr(col - 1, len); }
    int fg(int r, int col) const { return con.screen().cell(r, col).fg; }
    int bg(int r, int col) const { return con.screen().cell(r, col).bg; }
    const std::vector<std::string>& paper() const { return paper_sink.lines; }
    // The screen now against the kept screen NAME ("FUNCTION/NN-name", see screen_files.h).
    void expect_screen(std::string_view name) const {
        EXPECT_TRUE(matches_screen_file(con.screen(), name));
    }
    // Every look the script queued with keys.snapshot() was taken and matches its kept screen.
    void expect_snapshots() const;

    std::filesystem::path dir;
    std::filesystem::path previous_dir;
    console::ScriptedBackend keys;
    console::Console con{keys};
    console::MemoryPrinterSink paper_sink;
    console::Printer printer{console::memory_printer(paper_sink)};
    console::FixedClock clock{{2026, 12, 22, 13, 5, 9}};
    std::unique_ptr<data::FileSystem> real_fs;
    data::FaultyFileSystem fs;
    shell::Session s;
};

}  // namespace quarvel::testing

// The shared state of one run: the shared variables of every screen, the record buffers,
// the file table #1 to #5 and the platform the functions work through.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "console/clock.h"
#include "console/console.h"
#include "console/printer.h"
#include "data/file_system.h"
#include "data/record_file.h"
#include "data/records.h"

namespace quarvel::shell {

struct Settings {
    std::string drive_a = "A";  // folders that stand for drives A: and B:
    std::string drive_b = "B";
};

inline constexpr const char* master_file_name = "COINMSTR";

class Session {
  public:
    Session(console::Console& console, console::Printer& printer_, const console::Clock& clock_,
            data::FileSystem& file_system, Settings settings_ = {})
        : con(console),
          printer(printer_),
          clock(clock_),
          fs(file_system),
          settings(std::move(settings_)) {}

    console::Console& con;
    console::Printer& printer;
    const console::Clock& clock;
    data::FileSystem& fs;
    Settings settings;

    // Shared variables.
    std::string entry;    // every question reads into it
    std::string message;  // what the message box shows
    std::string box_message;
    std::string title;  // the function title, centred by blanks
    std::int16_t selected = 0;
    data::FileDescription fd;  // current FileDescription
    data::CoinRecord rec;      // current CoinRecord
    data::FixedText<20> head_denomination;
    data::FixedText<30> head_variety;
    std::int16_t head_count = 0;
    std::int16_t master_count = 0;

    // The file table; slot 0 is unused so the numbers read as the program's.
    std::array<std::unique_ptr<data::RecordFile>, 6> files;

    data::RecordFile& file(int number);
    bool is_open(int number) const { return files.at(number) != nullptr; }
    data::RecordFile& open_file(int number, const std::string& path, std::size_t record_length);
    // Opens the coin file named by a file-name field (trailing blanks dropped) in the data
    // directory; a name that is not plain raises error 64 before anything is opened.
    data::RecordFile& open_coin_file(int number, const data::FixedText<8>& name);
    void close(int number) { files.at(number).reset(); }
    void close_all();

    // The master file, file #1.
    data::RecordFile& master() { return file(1); }
    void open_master();
    void read_description(int n) { fd = data::read_description(master(), n); }
    void write_description(int n) { data::write_description(master(), n, fd); }
    void append_description() { data::append_description(master(), master_count, fd); }
    // Removes description n by one crash-safe rewrite of the master file, which is then open
    // again as file #1; the current FileDescription ends blank.
    void remove_description(int n);
    // Whether one of descriptions 1 to the master count names the coin file `name`.
    bool is_named(const std::string& name);
    // Copies the heading denomination, variety and record count from the current
    // FileDescription.
    void take_headings();

    std::string today() const { return console::date_text(clock.now()); }
};

}  // namespace quarvel::shell

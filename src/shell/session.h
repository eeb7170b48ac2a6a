// What lives for the whole run: the platform the functions work through, the file table
// #1 to #5 and the master file's count. A function's working values are its own.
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
#include "data/settings.h"
#include "shell/log.h"

namespace quarvel::shell {

struct Settings {
    std::string drive_a = data::default_drive_a;  // folders that stand for drives A: and B:
    std::string drive_b = data::default_drive_b;
    // QUARVEL_PRINTER as the user set it; empty for PRINTER.TXT in the collection folder.
    std::string printer;
    console::Charset printer_charset = console::Charset::utf8;
};

// The places of the file table, #1 to #5, by what the functions keep in them.
enum class Slot : std::size_t {
    master = 1,    // the master file, open for the whole run
    coin = 2,      // the coin file a function works on
    source = 3,    // what is read from beside it: the other coin file of a copy or merge,
                   // the archive index
    transfer = 4,  // what is written through: the archive copy, an index being rebuilt
    spare = 5,
};

class Session {
  public:
    // Without a log the session logs nothing.
    Session(console::Console& console, console::Printer& printer_, const console::Clock& clock_,
            data::FileSystem& file_system, Settings settings_ = {}, Log* log_ = nullptr)
        : con(console),
          printer(printer_),
          clock(clock_),
          fs(file_system),
          settings(std::move(settings_)),
          log(log_ != nullptr ? *log_ : no_log_) {}

  private:
    Log no_log_;

  public:
    console::Console& con;
    console::Printer& printer;
    const console::Clock& clock;
    data::FileSystem& fs;
    Settings settings;
    Log& log;

    std::int16_t master_count = 0;
    // What the last message box told the user.
    std::string last_message;

    // The file table; place 0 is unused so the numbers read as the program's.
    std::array<std::unique_ptr<data::RecordFile>, 6> files;

    data::RecordFile& file(Slot slot);
    bool is_open(Slot slot) const { return files.at(static_cast<std::size_t>(slot)) != nullptr; }
    data::RecordFile& open_file(Slot slot, const std::string& path, std::size_t record_length);
    // Opens the coin file named by a file-name field (trailing blanks dropped) in the data
    // directory; a name that is not plain raises error 64 before anything is opened.
    data::RecordFile& open_coin_file(Slot slot, const data::FixedText<8>& name);
    void close(Slot slot) { files.at(static_cast<std::size_t>(slot)).reset(); }
    void close_all();

    // The master file, file #1.
    data::RecordFile& master() { return file(Slot::master); }
    void open_master();
    data::FileDescription read_description(int n) { return data::read_description(master(), n); }
    void write_description(int n, const data::FileDescription& d) {
        data::write_description(master(), n, d);
    }
    void append_description(const data::FileDescription& d) {
        data::append_description(master(), master_count, d);
    }
    // Removes description n by one crash-safe rewrite of the master file, which is then open
    // again as file #1.
    void remove_description(int n);
    // Whether one of descriptions 1 to the master count names the coin file `name`.
    bool is_named(const std::string& name);

    std::string today() const { return console::date_text(clock.now()); }
};

}  // namespace quarvel::shell

// The program's settings: every variable of the environment it reads is read here and
// nowhere else, and each default is written here once. Tests hand in their own environment.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel::data {

// A variable of the environment; unset and empty read alike, as nothing.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
// The process's own environment, read at each question.
Environment process_environment();
// Exactly these variables, for tests and for a program that runs another with changes.
Environment fixed_environment(std::map<std::string, std::string, std::less<>> variables);

inline constexpr const char* default_drive_a = "A";
inline constexpr const char* default_drive_b = "B";
inline constexpr const char* default_printer_file = "PRINTER.TXT";
inline constexpr std::size_t default_backups_kept = 10;
inline constexpr const char* default_scratch_parent = "/tmp";

struct Settings {
    // QUARVEL_DRIVE_A, QUARVEL_DRIVE_B: the folders that stand for drives A: and B:,
    // relative to the collection folder unless absolute.
    std::string drive_a = default_drive_a;
    std::string drive_b = default_drive_b;
    // QUARVEL_PRINTER as the user set it: a file, or "|command"; empty for
    // default_printer_file in the collection folder.
    std::string printer;
    // QUARVEL_PRINTER_CHARSET as the user set it; the console says what it means.
    std::string printer_charset;
    // QUARVEL_BACKUPS: how many Quit backups to keep; 0 makes none. A value that is not a
    // number keeps the default count, but backups_valid says so: a backup is then made and
    // none is removed, since the user meant some other number.
    std::size_t backups_kept = default_backups_kept;
    bool backups_valid = true;
    std::string backups_text;  // the value as set, for the message that refuses it
    // QUARVEL_DATA: the collection when --data is not given and the current folder holds
    // none.
    std::optional<std::string> named_collection;
    // XDG_DATA_HOME, XDG_STATE_HOME and HOME, each only when absolute: a relative one would
    // make the folder depend on where the program was started.
    std::optional<std::string> data_home;
    std::optional<std::string> state_home;
    std::optional<std::string> home;
    // TMPDIR when absolute, else default_scratch_parent: where a scratch folder goes when
    // the output has no folder of its own (standard output).
    std::string scratch_parent = default_scratch_parent;
    // COLUMNS as set; the tables say which values they take.
    std::optional<std::string> columns;
    // The terminal's, handed to the console by the program, which knows nothing of this.
    std::optional<std::string> term;          // TERM
    bool no_color = false;                    // NO_COLOR set and not empty
    std::optional<std::string> escape_delay;  // ESCDELAY as set
};

Settings read_settings(const Environment& env);

}  // namespace quarvel::data

// The one table of subcommands; a new one is one line here (see command_line.h).
#include "cli/backup.h"
#include "cli/backups.h"
#include "cli/check.h"
#include "cli/completion.h"
#include "cli/diff.h"
#include "cli/export.h"
#include "cli/history.h"
#include "cli/import.h"
#include "cli/init.h"
#include "cli/needed.h"
#include "cli/restore.h"
#include "cli/revalue.h"
#include "cli/search.h"
#include "cli/stats.h"
#include "cli/undo.h"

namespace quarvel::cli {

namespace {
constexpr Subcommand table[] = {
    {"init", "make a new, empty collection in DIR", setup_init},
    {"export", "write every record as CSV, JSON lines, an SQLite database or a spreadsheet",
     setup_export, DataFolder::chosen},
    {"import", "add records from a CSV file, all or nothing", setup_import, DataFolder::chosen},
    {"revalue", "set values from a price list, or raise them by a percentage, all or nothing",
     setup_revalue, DataFolder::chosen},
    {"check", "report what is wrong with the collection's files", setup_check, DataFolder::chosen},
    {"backup", "write the whole collection to one .tar.gz with SHA-256 sums", setup_backup,
     DataFolder::chosen},
    {"restore", "restore a backup into a new or empty folder, or one coin file into the collection",
     setup_restore},
    {"backups", "list a collection's backups, newest first, with what each holds and changed",
     setup_backups, DataFolder::chosen},
    {"diff", "what changed between a backup and the collection now, or two backups", setup_diff,
     DataFolder::chosen},
    {"history", "the records, coins, cost and value at each backup, a line per day", setup_history,
     DataFolder::chosen},
    {"undo", "make the collection what a backup holds: the state before the last change",
     setup_undo, DataFolder::chosen},
    {"search", "find records by text, grade and face value", setup_search, DataFolder::chosen},
    {"stats", "counts and totals per series, grades and a bar chart", setup_stats,
     DataFolder::chosen},
    {"needed", "the coins still needed in every file, below a grade", setup_needed,
     DataFolder::chosen},
    {"completion", "print the completion script for bash, zsh or fish", setup_completion},
};
}  // namespace

// The view points into the table, which lives as long as the program, so callers may keep it. Its
// length comes from the array itself.
std::span<const Subcommand> subcommands() {
    return table;
}

}  // namespace quarvel::cli

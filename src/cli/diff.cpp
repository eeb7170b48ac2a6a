// quarvel diff: the diff engine's rows between two collection states, each a backup or the
// collection now. Exit statuses as diff(1)'s: 0 no difference, 1 differences, 2 usage; and 74
// for a file that cannot be read, 65 for a backup that is damaged or fails its sums.
//
// A state whose files the program would read past (a count past its file, a missing coin
// file, a negative count, a partial description, a value that is not finite) is compared as
// the program reads it, and the diff is whole. A state that leaves part of itself out of any
// comparison (a master file too long to count, a description naming no plain file name, a
// second description of one file) would give a diff that silently misses that part: the
// rows are still written, each such fault is named as "PATH: FILE: REASON", and the status
// is 65.
#include "cli/diff.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "backups/backup_state.h"
#include "backups/backup_summary.h"
#include "backups/backups_folder.h"
#include "cli/options.h"
#include "cli/output.h"
#include "collection/collection_diff.h"
#include "data/places.h"
#include "exchange/change_rows.h"

namespace quarvel::cli {
namespace {

enum class DiffFormat { text, csv, json };

struct DiffOptions {
    std::vector<std::string> backups;
    DiffFormat format = DiffFormat::text;
};

struct State {
    std::string shown;  // the path its faults are named by
    collection::Snapshot snapshot;
};

State backup_state(const Context& ctx, const std::string& folder, const std::string& argument) {
    const std::string path = backups::backup_argument(ctx.fs, folder, argument);
    return State{path, backups::read_backup_state(ctx.fs, path).snapshot};
}

State newest_backup(const Context& ctx, const std::string& folder) {
    if (backups::backups_in(ctx.fs, folder).empty())
        throw CommandError{status::io_error, backups::no_backups(ctx.data_dir, folder)};
    return backup_state(ctx, folder, "1");
}

// The collection as it is, read as a reader: nothing written, nothing created.
State state_now(const Context& ctx) {
    const auto lock = lock_for_reading(ctx);
    return State{ctx.data_dir, collection::snapshot_from_folder(ctx.fs, ctx.data_dir)};
}

void write_rows(std::ostream& os, DiffFormat format, const std::vector<collection::DiffRow>& rows) {
    if (format == DiffFormat::csv) {
        exchange::write_diff_csv(os, rows);
    } else if (format == DiffFormat::json) {
        exchange::write_diff_json(os, rows);
    } else {
        for (const std::string& line : collection::diff_lines(rows)) os << line << '\n';
    }
}

}  // namespace

Run setup_diff(CLI::App& sub) {
    auto o = std::make_shared<DiffOptions>();
    sub.add_option("BACKUP", o->backups,
                   "a backup: N is the Nth of quarvel backups (1 the newest), anything else a "
                   "path (./1 for a file named 1); one compares it with the collection now, two "
                   "compare the first with the second");
    add_format(sub, o->format,
               {{"text", DiffFormat::text}, {"csv", DiffFormat::csv}, {"json", DiffFormat::json}},
               "text (the default), csv or json");
    sub.footer(
        "Without BACKUP: the newest backup against the collection now. A line per record "
        "added,\nremoved or changed and per coin file added or removed; records are matched by "
        "their\ncontents, so a sort is one line. Exit status 0 no difference, 1 differences, 2 "
        "usage,\n74 a file that cannot be read, 65 a damaged backup.\n"
        "Example: quarvel diff 2 1\nSee quarvel(1).");
    return [o](Context& ctx) {
        return run_command(ctx, [&] {
            if (o->backups.size() > 2)
                throw CommandError{status::usage, "compare at most two backups"};
            const std::string folder = backups::backups_folder(ctx.env, ctx.data_dir);
            const State older = o->backups.empty() ? newest_backup(ctx, folder)
                                                   : backup_state(ctx, folder, o->backups[0]);
            const State newer =
                o->backups.size() == 2 ? backup_state(ctx, folder, o->backups[1]) : state_now(ctx);
            const std::vector<collection::DiffRow> rows =
                collection::diff_snapshots(older.snapshot, newer.snapshot);
            Output out(ctx, "");
            write_rows(out.stream(), o->format, rows);
            out.finish();
            // Both states are told of, whatever the first says.
            const bool older_left_out =
                note_all(ctx, collection::parts_left_out(older.snapshot, older.shown));
            const bool newer_left_out =
                note_all(ctx, collection::parts_left_out(newer.snapshot, newer.shown));
            if (older_left_out || newer_left_out) return status::data_error;
            return rows.empty() ? status::ok : status::failed;
        });
    };
}

}  // namespace quarvel::cli

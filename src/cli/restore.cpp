// The options of quarvel restore: the whole backup into a new folder, or one coin file back.
#include "cli/restore.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "backups/backups_folder.h"
#include "cli/backup.h"
#include "cli/options.h"
#include "cli/restore_file.h"

namespace quarvel::cli {
namespace {

// What restore was told: the whole backup (ARCHIVE, or --latest of a collection) into a new
// folder, or with --file one coin file back into the collection.
struct Chosen {
    RestoreOptions whole;
    bool latest = false;
    std::string from;
    RestoreFileOptions one;
};

// restore --latest: the backups of --from, else of the collection every command takes
// without --data (the --data folder is the new one being filled).
std::string from_folder(const Context& ctx, const std::string& from) {
    if (!from.empty()) return from;
    Context rule = ctx;
    rule.data_dir_given = false;
    choose_data_folder(rule);
    return rule.data_dir;
}

int restore_one_file(Context& ctx, const Chosen& c) {
    if (c.latest || !c.from.empty())
        throw CommandError{status::usage, "--file takes a BACKUP, not --latest or --from"};
    // One file back into a collection: the one every command on a collection takes.
    choose_data_folder(ctx);
    RestoreFileOptions one = c.one;
    one.backup = c.whole.archive;
    return run_restore_file(ctx, one);
}

int restore_whole(Context& ctx, const Chosen& c) {
    if (!c.one.as.empty() || c.one.replace)
        throw CommandError{status::usage, "--as and --replace go with --file"};
    if (c.whole.archive.empty() == !c.latest)
        throw CommandError{status::usage, "name one ARCHIVE, or give --latest"};
    if (!c.from.empty() && !c.latest)
        throw CommandError{status::usage, "--from goes with --latest"};
    if (!ctx.data_dir_given)
        throw CommandError{status::usage, "name the new folder with --data DIR"};
    RestoreOptions whole = c.whole;
    if (c.latest) {
        const std::string collection = from_folder(ctx, c.from);
        whole.archive = backups::latest_backup(ctx.env, collection);
    }
    return run_restore(ctx, whole);
}

}  // namespace

Run setup_restore(CLI::App& sub) {
    auto c = std::make_shared<Chosen>();
    sub.add_option("ARCHIVE", c->whole.archive,
                   "a backup made by quarvel backup; with --file, a BACKUP: N is the Nth of "
                   "quarvel backups (1 the newest), anything else a path")
        ->type_name("FILE.tar.gz");
    sub.add_flag("--latest", c->latest,
                 "the newest backup in the backups folder of the --from collection");
    sub.add_option("--from", c->from,
                   "with --latest: the collection folder (default: the one quarvel opens "
                   "without --data)")
        ->type_name("DIR");
    sub.add_option("--file", c->one.name,
                   "put this one coin file and its description back into the --data "
                   "collection (default BACKUP: the newest that holds it)")
        ->type_name("NAME");
    sub.add_option("--as", c->one.as,
                   "with --file: the name it comes back under when NAME holds another series "
                   "now (default: the next name of the file-name rule)")
        ->type_name("NEWNAME");
    sub.add_flag("--replace", c->one.replace,
                 "with --file: put the backup's records in place of other records of the same "
                 "series");
    sub.footer(
        "Restores into the --data folder, which must be new or empty; every SHA-256 sum is checked "
        "first.\n"
        "With --file, one coin file comes back into the collection instead: nothing is written "
        "when\nit holds those records already; exit status 1 when no backup holds it, 73 for "
        "other\nrecords of the same series without --replace.\n"
        "Example: quarvel restore coins.tar.gz --data restored\n"
        "         quarvel restore --latest --from ~/coins --data restored\n"
        "         quarvel restore --file 000010A2\nSee quarvel(1).");
    return [c](Context& ctx) {
        return c->one.name.empty() ? restore_whole(ctx, *c) : restore_one_file(ctx, *c);
    };
}

}  // namespace quarvel::cli

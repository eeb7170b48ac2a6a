// A new collection is a master file of one blank description, in a folder made for it if
// need be; a folder that already holds a master file is never touched.
#include "cli/init.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <string_view>

#include "data/collection_folder.h"
#include "data/failure.h"

namespace quarvel::cli {

Run setup_init(CLI::App& sub) {
    auto folder = std::make_shared<std::string>();
    sub.add_option("DIR", *folder,
                   "the folder for the new collection, made if missing (default: the --data "
                   "folder, or the current one)")
        ->type_name("");
    sub.footer(
        "A folder that already holds a COINMSTR, or a COINMSTR.BAK, COINMSTR.NEW or COINSORT.NEW\n"
        "left by a write of one, is left as it was (status 73).\n"
        "Example: quarvel init ~/coins\nSee quarvel(1).");
    return [folder](Context& ctx) {
        if (!folder->empty()) {
            if (ctx.data_dir_given && *folder != ctx.data_dir) {
                throw CommandError{status::usage,
                                   "two folders given: " + ctx.data_dir + " and " + *folder};
            }
            ctx.data_dir = *folder;
        }
        try {
            data::make_folders(ctx.data_dir);
        } catch (const data::Failure& f) {
            throw CommandError{status::io_error, f, ctx.data_dir};
        }
        auto lock = ctx.lock();
        auto fs = data::make_posix_file_system();
        // What a write of the master file leaves beside it, when it was cut short, is the
        // collection itself: a blank master file would bury it.
        for (std::string_view left : std::initializer_list<std::string_view>{
                 data::master_backup_name, data::master_scratch_name, data::coin_scratch_name,
                 std::string_view(data::change_journal_name)}) {
            if (fs->kind(data::path_in(ctx.data_dir, left)) == data::FileKind::missing) continue;
            if (fs->exists(data::path_in(ctx.data_dir, data::master_file_name))) break;
            std::string why = ctx.data_dir + " holds " + std::string(left) + " but no COINMSTR";
            if (left == data::master_backup_name) {
                why += "; COINMSTR.BAK holds the last master file: rename it to COINMSTR";
            } else {
                why += ", left by a write that was cut short; see quarvel check";
            }
            throw CommandError{status::cant_create, why + "; nothing was changed"};
        }
        try {
            data::create_collection(*fs, ctx.data_dir);
        } catch (const data::Failure& f) {
            if (f.number != data::error::file_exists) throw;
            throw CommandError{status::cant_create, ctx.data_dir +
                                                        " already holds a collection (COINMSTR);"
                                                        " nothing was changed"};
        }
        ctx.out << "New empty collection in " << ctx.data_dir << '\n';
        return status::ok;
    };
}

}  // namespace quarvel::cli

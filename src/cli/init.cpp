// A new collection is a master file of one blank description, in a folder made for it if
// need be; a folder that already holds a master file is never touched.
#include "cli/init.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <ostream>

#include "data/collection_folder.h"
#include "data/failure.h"
#include "data/places.h"
#include "rules/escaped_name.h"

namespace quarvel::cli {
namespace {

// `folder` as a POSIX shell reads one word: as it is when nothing in it is special, else
// in single quotes.
std::string shell_word(const std::string& folder) {
    if (folder.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                 "0123456789/._-+,:@%") == std::string::npos)
        return folder;
    std::string quoted = "'";
    for (char c : folder) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The line that tells a new collector how every command finds this collection from
// anywhere, naming the folder again so it is the last thing the command says.
std::string how_to_make_default(const Context& ctx, const std::string& shown) {
    const data::Settings settings = ctx.settings();
    if (settings.named_collection) {
        if (ctx.fs.absolute_path(*settings.named_collection) == shown)
            return "QUARVEL_DATA names " + rules::escaped_text(shown) +
                   ": every quarvel command started elsewhere takes it";
    } else {
        try {
            if (data::data_folder(settings) == shown)
                return rules::escaped_text(shown) +
                       " is your data folder: every quarvel command started in a folder "
                       "without a collection takes it";
        } catch (const data::Error&) {
            // No home folder: no data folder either.
        }
    }
    const bool controls = std::any_of(shown.begin(), shown.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || c == 127;
    });
    if (controls)
        return "To make it the default, set QUARVEL_DATA to " + rules::escaped_text(shown) +
               " (its name holds control characters, shown escaped)";
    return "To make it the default of every quarvel command, add this line to ~/.profile: "
           "export QUARVEL_DATA=" +
           shell_word(shown);
}

}  // namespace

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
        naming(ctx.data_dir, [&] { data::make_missing_folders(ctx.fs, ctx.data_dir); });
        auto lock = ctx.lock();
        auto fs = data::make_posix_file_system();
        data::refuse_cut_short_write(*fs, ctx.data_dir);
        try {
            data::create_collection(*fs, ctx.data_dir);
        } catch (const data::Error& f) {
            if (f.number != data::error::file_exists) throw;
            throw CommandError{status::cant_create, ctx.data_dir +
                                                        " already holds a collection (COINMSTR);"
                                                        " nothing was changed"};
        }
        const std::string shown = ctx.folder_shown();
        ctx.out << "New empty collection in " << rules::escaped_text(shown) << '\n'
                << how_to_make_default(ctx, shown) << '\n';
        return status::ok;
    };
}

}  // namespace quarvel::cli

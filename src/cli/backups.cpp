// The listing of the backups folder, each backup read back by the engine.
#include "cli/backups.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "backups/backups_folder.h"
#include "cli/backup.h"
#include "data/places.h"

namespace quarvel::cli {

Run setup_backups(CLI::App& sub) {
    auto from = std::make_shared<std::string>();
    sub.add_option("--from", *from, "the collection folder (default: the --data one)")
        ->type_name("DIR");
    sub.footer(
        "Lists the backups in the collection's backups folder, newest first, each read back "
        "and checked.\nExample: quarvel backups --from ~/coins\nSee quarvel(1).");
    return [from](Context& ctx) {
        const std::string collection = from->empty() ? ctx.data_dir : *from;
        const std::string folder =
            with_statuses([&] { return backups::backups_folder(ctx.env, collection); });
        auto fs = data::make_posix_file_system();
        const std::vector<backups::ListedBackup> found =
            with_statuses([&] { return backups::list_backups(*fs, folder); });
        if (found.empty()) {
            note(ctx) << backups::no_backups(collection, folder) << '\n';
            return status::ok;
        }
        bool damaged = false;
        for (const backups::ListedBackup& b : found) {
            ctx.out << backups::listing_line(b) << '\n';
            damaged = damaged || !b.files;
        }
        return damaged ? status::failed : status::ok;
    };
}

}  // namespace quarvel::cli

// Builds the terminal console and the platform around it, runs the program in the
// collection folder, and backs the collection up when a session that changed it quits.
#include "terminal_program.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <ostream>
#include <string>

#include "cli/backups.h"
#include "cli/command.h"
#include "cli/places.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/printer.h"
#include "console/terminal_backend.h"
#include "console/terminal_check.h"
#include "data/change_tracking_file_system.h"
#include "data/collection_folder.h"
#include "data/failure.h"
#include "data/file_system.h"
#include "data/private_folder.h"
#include "program.h"
#include "shell/session.h"

namespace quarvel {
namespace {

std::string setting(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::string(v) : std::string(fallback);
}

// Where the terminal program works when --data does not say.
std::string collection_folder(const cli::Context& ctx, data::FileSystem& fs) {
    if (ctx.data_dir_given) return ctx.data_dir;
    return cli::terminal_folder(cli::process_environment(), [&](const std::string& folder) {
        const std::string master = data::path_in(folder == "." ? "" : folder, "COINMSTR");
        // The current folder is the collection whatever COINMSTR is there, as it has always
        // been; another folder only when it holds a master file to open.
        return folder == "." ? fs.kind(master) != data::FileKind::missing
                             : fs.kind(master) == data::FileKind::regular;
    });
}

// The hook for what the Quit backup did, beyond the lines already on standard error: the
// outcome, the archive or the reason, and the older backups removed.
void note_quit_backup(const cli::QuitBackup& /*backup*/, const std::string& /*folder*/) {}

}  // namespace

int run_terminal_program(cli::Context& ctx) {
    // Before any file is touched: escape codes sent to a pipe or a dumb terminal are noise.
    if (const std::string why = console::terminal_refusal(); !why.empty()) {
        ctx.err << "quarvel: " << why
                << "; the coin inventory needs a terminal of at least "
                   "80x25 (quarvel --help lists the commands that do not)\n";
        return cli::status::failed;
    }
    auto posix = data::make_posix_file_system();
    ctx.data_dir = collection_folder(ctx, *posix);
    auto lock = ctx.lock();
    try {
        data::enter_folder(ctx.data_dir);
        const std::string real_dir = data::real_path(".");
        // Every write of the session passes here, so Quit knows whether there is anything
        // new to back up.
        data::ChangeTrackingFileSystem fs(*posix);
        console::Printer printer(console::printer_from_setting(setting("QUARVEL_PRINTER", "")));
        console::SystemClock clock;
        shell::Settings settings{setting("QUARVEL_DRIVE_A", "A"), setting("QUARVEL_DRIVE_B", "B")};
        int status = 0;
        bool ended_by_signal = false;
        {
            auto backend = console::make_terminal_backend();
            console::Console con(*backend);
            shell::Session session(con, printer, clock, fs, settings);
            try {
                status = shell::run_program(session, program_menu());
            } catch (const console::Interrupted& sig) {
                status = 128 + sig.signal_number;
                ended_by_signal = true;
            }
        }
        if (ended_by_signal) return status;
        // The program ends without a master file only when the user left the dialogue that
        // asks for one.
        if (posix->kind(std::string(data::master_file_name)) == data::FileKind::missing) {
            ctx.err << "quarvel: no collection here; start one with: quarvel init DIR, or use one "
                       "elsewhere with: quarvel --data DIR\n";
            return status;
        }
        if (fs.changed()) {
            cli::Job job{".", *posix, ctx.out, ctx.err};
            const cli::BackupOptions drives{"", settings.drive_a, settings.drive_b};
            note_quit_backup(cli::make_quit_backup(job, real_dir, drives,
                                                   cli::process_environment(), std::time(nullptr)),
                             real_dir);
        }
        return status;
    } catch (const data::Failure& f) {
        console::restore_terminal_now();
        ctx.err << "quarvel: ended by a failure: " << data::describe(f) << '\n';
        return cli::status::io_error;
    } catch (const console::DeviceFailure& d) {
        console::restore_terminal_now();
        ctx.err << "quarvel: ended by a device failure: " << std::strerror(d.errno_value) << '\n';
        return cli::status::failed;
    } catch (const std::exception& e) {
        // A terminal that cannot be set up, or a failure before the error trap takes over.
        console::restore_terminal_now();
        ctx.err << "quarvel: " << e.what() << '\n';
        return cli::status::failed;
    }
}

}  // namespace quarvel

// Builds the terminal console and the platform around it, runs the program in the
// collection folder, and backs the collection up when a session that changed it quits.
#include "terminal_program.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <ostream>
#include <string>

#include "backups/automatic_backup.h"
#include "cli/command.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/printer.h"
#include "console/terminal_backend.h"
#include "console/terminal_check.h"
#include "data/change_tracking_file_system.h"
#include "data/collection_folder.h"
#include "data/failure.h"
#include "data/file_system.h"
#include "data/places.h"
#include "data/private_folder.h"
#include "program.h"
#include "rules/escaped_name.h"
#include "shell/log.h"
#include "shell/printer_setup.h"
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
    return data::terminal_folder(data::process_environment(), [&](const std::string& folder) {
        const std::string master =
            data::path_in(folder == "." ? "" : folder, data::master_file_name);
        // The current folder is the collection whatever COINMSTR is there, as it has always
        // been; another folder only when it holds a master file to open.
        return folder == "." ? fs.kind(master) != data::FileKind::missing
                             : fs.kind(master) == data::FileKind::regular;
    });
}

// The backup before the session goes into the log when one was made or could not be.
void note_session_backup(const backups::AutomaticBackup& backup, shell::Log& log) {
    switch (backup.result) {
        case backups::AutomaticBackup::Result::off:
        case backups::AutomaticBackup::Result::not_needed:
            return;
        case backups::AutomaticBackup::Result::made:
            log.event("", "backup before this session in " + backup.path + " (" +
                              std::to_string(backup.files) + " files)");
            break;
        case backups::AutomaticBackup::Result::not_made:
            log.event("", "no backup before this session: " +
                              (backup.folder.empty() ? "" : backup.folder + ": ") + backup.reason);
            break;
    }
    for (const std::string& removed : backup.removed)
        log.event("", "older backup removed: " + removed);
    for (const std::string& note : backup.notes) log.event("", note);
}

// What the Quit backup did goes into the log too, with the older backups it removed, so a
// backup that was not made can be explained after the terminal has scrolled on.
void note_quit_backup(const backups::AutomaticBackup& backup, shell::Log& log) {
    constexpr const char* function = "Quit Session";
    switch (backup.result) {
        case backups::AutomaticBackup::Result::off:
        case backups::AutomaticBackup::Result::not_needed:
            return;
        case backups::AutomaticBackup::Result::made:
            log.event(function,
                      "backup in " + backup.path + " (" + std::to_string(backup.files) + " files)");
            break;
        case backups::AutomaticBackup::Result::not_made:
            log.event(function, "no backup made: " + backup.reason);
            break;
    }
    for (const std::string& removed : backup.removed)
        log.event(function, "older backup removed: " + removed);
    for (const std::string& note : backup.notes) log.event(function, note);
}

}  // namespace

int run_terminal_program(cli::Context& ctx) {
    // Before any file is touched: escape codes sent to a pipe or a dumb terminal are noise.
    if (const std::string why = console::terminal_refusal(); !why.empty()) {
        ctx.err << "quarvel: " << rules::escaped_controls(why)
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
        console::SystemClock clock;
        shell::Settings settings;
        settings.drive_a = setting("QUARVEL_DRIVE_A", "A");
        settings.drive_b = setting("QUARVEL_DRIVE_B", "B");
        settings.printer = setting("QUARVEL_PRINTER", "");
        settings.printer_charset =
            console::charset_from_setting(setting("QUARVEL_PRINTER_CHARSET", ""));
        shell::Log log(*posix, clock,
                       shell::log_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")),
                       data::current_folder());
        log.event("", "start");
        // Automatic backups go round the change tracking: they change no file of the
        // collection. Their lines go to the terminal before the screen takes it, and after.
        const backups::Job backup_job{".", *posix, [&ctx](const std::string& line) {
                                          ctx.err << line << '\n' << std::flush;
                                      }};
        const backups::Automatic automatic{real_dir,
                                           {settings.drive_a, settings.drive_b},
                                           data::process_environment(),
                                           backups::system_now};
        {
            const backups::AutomaticBackup before =
                backups::ensure_backed_up(backup_job, automatic, backups::MadeBy::before_session);
            // The session starts anyway: the collection is as it was, and the user is told.
            if (before.result == backups::AutomaticBackup::Result::not_made)
                backup_job.say(rules::escaped_controls(before.message(real_dir)));
            note_session_backup(before, log);
        }
        console::Printer printer(shell::printer_sinks(fs, settings, log));
        int status = 0;
        bool ended_by_signal = false;
        {
            auto backend = console::make_terminal_backend();
            console::Console con(*backend);
            shell::Session session(con, printer, clock, fs, settings, &log);
            try {
                status = shell::run_program(session, program_menu());
            } catch (const console::Interrupted& sig) {
                status = 128 + sig.signal_number;
                ended_by_signal = true;
            }
        }
        const auto end = [&] {
            log.event("", "end, status " + std::to_string(status));
            return status;
        };
        if (ended_by_signal) return end();
        // The program ends without a master file only when the user left the dialogue that
        // asks for one.
        if (posix->kind(std::string(data::master_file_name)) == data::FileKind::missing) {
            ctx.err << "quarvel: no collection here; start one with: quarvel init DIR, or use one "
                       "elsewhere with: quarvel --data DIR\n";
            return end();
        }
        if (fs.changed())
            note_quit_backup(
                backups::back_up_after_change(backup_job, automatic, backups::MadeBy::quit), log);
        return end();
    } catch (const data::Failure& f) {
        console::restore_terminal_now();
        ctx.err << cli::ended_by_failure(f) << '\n';
        return cli::status::io_error;
    } catch (const console::DeviceFailure& d) {
        console::restore_terminal_now();
        ctx.err << "quarvel: ended by a device failure: " << std::strerror(d.errno_value) << '\n';
        return cli::status::failed;
    } catch (const std::exception& e) {
        // A terminal that cannot be set up, or a failure before the error trap takes over.
        console::restore_terminal_now();
        ctx.err << "quarvel: " << rules::escaped_controls(e.what()) << '\n';
        return cli::status::failed;
    }
}

}  // namespace quarvel

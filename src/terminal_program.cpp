// Builds the terminal console and the platform around it, runs the program in the
// collection folder, and backs the collection up when a session that changed it quits.
#include "terminal_program.h"

#include <cstring>
#include <ctime>
#include <exception>
#include <optional>
#include <ostream>
#include <string>

#include "backups/automatic_backup.h"
#include "backups/change_guard.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/printer.h"
#include "console/terminal_backend.h"
#include "console/terminal_check.h"
#include "console/wait_hook.h"
#include "data/change_tracking_file_system.h"
#include "data/collection_folder.h"
#include "data/exit_status.h"
#include "data/failure.h"
#include "data/file_system.h"
#include "data/gated_file_system.h"
#include "data/private_folder.h"
#include "program.h"
#include "rules/counted.h"
#include "rules/escaped_name.h"
#include "shell/log.h"
#include "shell/printer_setup.h"
#include "shell/session.h"

namespace quarvel {
namespace {

const char* or_null(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

// The backup before the session goes into the log when one was made or could not be.
void note_session_backup(const backups::AutomaticBackup& backup, shell::Log& log) {
    switch (backup.result) {
        case backups::AutomaticBackup::Result::off:
        case backups::AutomaticBackup::Result::not_needed:
            return;
        case backups::AutomaticBackup::Result::made:
            log.event("", "backup before this session in " + backup.path + " (" +
                              rules::counted_files(backup.files) + ")");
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
                      "backup in " + backup.path + " (" + rules::counted_files(backup.files) + ")");
            break;
        case backups::AutomaticBackup::Result::not_made:
            log.event(function, "no backup made: " + backup.reason);
            break;
    }
    for (const std::string& removed : backup.removed)
        log.event(function, "older backup removed: " + removed);
    for (const std::string& note : backup.notes) log.event(function, note);
}

// A change a crash cut short is made whole or taken back before any screen reads the
// collection; a journal that cannot be followed leaves it to the user, untouched, and the
// program ends with that status (0: go on).
int finish_cut_short_change(const TerminalStart& start, data::FileSystem& fs) {
    try {
        backups::finish_cut_short_change({".", fs, [&start](const std::string& line) {
                                              start.err
                                                  << "quarvel: " << rules::escaped_controls(line)
                                                  << '\n';
                                          }});
    } catch (const backups::Error& e) {
        start.err << "quarvel: " << rules::escaped_controls(data::describe(e)) << '\n';
        return e.kind == backups::Kind::damaged ? data::status::data_error : data::status::io_error;
    }
    return 0;
}

// Readers beside the session (quarvel search in another window) come in between its writes:
// every write holds the gate, and each wait for the user lets it go, so a reader sees the
// collection as it was before a key or after all that key did. Without a gate the session
// writes as it always has and readers are refused.
class ReadersBetweenWrites {
  public:
    ReadersBetweenWrites(const data::DirectoryLock& lock, data::FileSystem& files)
        : gate_(lock.gate()), files_(files) {
        if (gate_) gated_.emplace(files, *gate_);
        let_in();
    }
    data::FileSystem& fs() { return gated_ ? *gated_ : files_; }
    void let_in() {
        if (gate_) gate_->release();
    }

  private:
    data::WriteGate* gate_;
    data::FileSystem& files_;
    std::optional<data::GatedFileSystem> gated_;
};

// What the session is told of the settings.
shell::Settings session_settings_of(const data::Settings& settings) {
    shell::Settings session;
    session.drive_a = settings.drive_a;
    session.drive_b = settings.drive_b;
    session.printer = settings.printer;
    session.printer_charset = console::charset_from_setting(settings.printer_charset);
    return session;
}

// What the automatic backups of the collection in the current folder, `real_dir`, need.
backups::Automatic automatic_of(const TerminalStart& start, const std::string& real_dir,
                                const data::Settings& settings) {
    return {real_dir, {settings.drive_a, settings.drive_b}, start.env, backups::system_now};
}

// Automatic backups go round the change tracking and the readers' gate: they change no file
// of the collection. Their lines go to the terminal before the screen takes it, and after.
backups::Job backup_job(const TerminalStart& start, data::FileSystem& posix) {
    return {".", posix, [&start](const std::string& line) {
                start.err << line << '\n' << std::flush;
            }};
}

// Before the main menu: the collection as it is, unless the newest backup holds it. The
// session starts anyway when no backup can be made; the user is told, and the log says so.
void back_up_before_session(const TerminalStart& start, data::FileSystem& posix,
                            const backups::Automatic& automatic, shell::Log& log) {
    const backups::Job job = backup_job(start, posix);
    const backups::AutomaticBackup before =
        backups::ensure_backed_up(job, automatic, backups::MadeBy::before_session);
    if (before.result == backups::AutomaticBackup::Result::not_made)
        job.say(rules::escaped_controls(before.message(automatic.real_dir)));
    note_session_backup(before, log);
}

// The backup of the collection as a session that changed it quits; told on start.err and in
// the log.
void quit_backup(const TerminalStart& start, data::FileSystem& posix,
                 const backups::Automatic& automatic, shell::Log& log) {
    note_quit_backup(
        backups::back_up_after_change(backup_job(start, posix), automatic, backups::MadeBy::quit),
        log);
}

// Escape codes sent to a pipe or a dumb terminal are noise: such a terminal is refused, and
// told why, before any file is touched.
bool terminal_refused(const TerminalStart& start, const data::Settings& settings) {
    const std::string why = console::terminal_refusal(settings.term);
    if (why.empty()) return false;
    start.err << "quarvel: " << rules::escaped_controls(why)
              << "; the coin inventory needs a terminal of at least "
                 "80x25 (quarvel --help lists the commands that do not)\n";
    return true;
}

struct SessionEnd {
    int status = 0;
    bool by_signal = false;
};

// The screens, from the main menu until the user quits or a signal ends them; readers come
// in at every wait for a key. The terminal is given back before this returns.
SessionEnd run_screens(const data::Settings& settings, ReadersBetweenWrites& readers,
                       console::Printer& printer, const console::Clock& clock, data::FileSystem& fs,
                       const shell::Settings& session_settings, shell::Log& log) {
    auto terminal =
        console::make_terminal_backend({settings.term, settings.no_color, settings.escape_delay});
    console::WaitHookBackend backend(*terminal, [&] { readers.let_in(); });
    console::Console con(backend);
    shell::Session session(con, printer, clock, fs, session_settings, &log);
    try {
        return {shell::run_program(session, program_menu()), false};
    } catch (const console::Interrupted& sig) {
        return {128 + sig.signal_number, true};
    }
}

}  // namespace

int run_terminal_program(const TerminalStart& start) {
    const data::Settings settings = data::read_settings(start.env);
    if (terminal_refused(start, settings)) return data::status::failed;
    auto posix = data::make_posix_file_system();
    const OpenedCollection opened = start.open_collection();
    ReadersBetweenWrites readers(*opened.lock, *posix);
    try {
        data::enter_folder(opened.folder);
        const std::string real_dir = data::real_path(".");
        if (const int refused = finish_cut_short_change(start, readers.fs())) return refused;
        // Every write of the session passes here, so Quit knows whether there is anything
        // new to back up.
        data::ChangeTrackingFileSystem fs(readers.fs());
        console::SystemClock clock;
        const shell::Settings session_settings = session_settings_of(settings);
        shell::Log log(*posix, clock,
                       shell::log_path(or_null(settings.state_home), or_null(settings.home)),
                       data::current_folder());
        log.event("", "start");
        const backups::Automatic automatic = automatic_of(start, real_dir, settings);
        back_up_before_session(start, *posix, automatic, log);
        console::Printer printer(shell::printer_sinks(fs, session_settings, log));
        SessionEnd ended =
            run_screens(settings, readers, printer, clock, fs, session_settings, log);
        readers.let_in();
        const auto end = [&] {
            log.event("", "end, status " + std::to_string(ended.status));
            return ended.status;
        };
        if (ended.by_signal) return end();
        // The program ends without a master file only when the user left the dialogue that
        // asks for one.
        // That is no collection opened: the status says so to a script.
        if (posix->kind(std::string(data::master_file_name)) == data::FileKind::missing) {
            start.err
                << "quarvel: no collection here; start one with: quarvel init DIR, or use one "
                   "elsewhere with: quarvel --data DIR\n";
            if (ended.status == data::status::ok) ended.status = data::status::failed;
            return end();
        }
        if (fs.changed()) quit_backup(start, *posix, automatic, log);
        return end();
    } catch (const data::Error& f) {
        console::restore_terminal_now();
        start.err << data::ended_by_failure(f) << '\n';
        return data::status::io_error;
    } catch (const console::DeviceFailure& d) {
        console::restore_terminal_now();
        start.err << "quarvel: ended by a device failure: " << std::strerror(d.errno_value) << '\n';
        return data::status::failed;
    } catch (const std::exception& e) {
        // A terminal that cannot be set up, or a failure before the error trap takes over.
        console::restore_terminal_now();
        start.err << "quarvel: " << rules::escaped_controls(e.what()) << '\n';
        return data::status::failed;
    }
}

}  // namespace quarvel

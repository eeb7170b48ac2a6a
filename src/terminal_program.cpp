// Builds the terminal console and the platform around it, and runs the program in the
// collection folder.
#include "terminal_program.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <ostream>
#include <string>

#include "console/clock.h"
#include "console/console.h"
#include "console/printer.h"
#include "console/terminal_backend.h"
#include "console/terminal_check.h"
#include "data/collection_folder.h"
#include "data/failure.h"
#include "data/file_system.h"
#include "program.h"
#include "shell/log.h"
#include "shell/printer_setup.h"
#include "shell/session.h"

namespace quarvel {
namespace {

std::string setting(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::string(v) : std::string(fallback);
}

}  // namespace

int run_terminal_program(cli::Context& ctx) {
    // Before any file is touched: escape codes sent to a pipe or a dumb terminal are noise.
    if (const std::string why = console::terminal_refusal(); !why.empty()) {
        ctx.err << "quarvel: " << why
                << "; the coin inventory needs a terminal of at least "
                   "80x25 (quarvel --help lists the commands that do not)\n";
        return cli::status::failed;
    }
    auto lock = ctx.lock();
    try {
        data::enter_folder(ctx.data_dir);
        auto fs = data::make_posix_file_system();
        console::SystemClock clock;
        shell::Settings settings;
        settings.drive_a = setting("QUARVEL_DRIVE_A", "A");
        settings.drive_b = setting("QUARVEL_DRIVE_B", "B");
        settings.printer = setting("QUARVEL_PRINTER", "");
        settings.printer_charset =
            console::charset_from_setting(setting("QUARVEL_PRINTER_CHARSET", ""));
        shell::Log log(*fs, clock,
                       shell::log_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")),
                       data::current_folder());
        log.event("", "start");
        console::Printer printer(shell::printer_sinks(*fs, settings, log));
        int status = 0;
        {
            auto backend = console::make_terminal_backend();
            console::Console con(*backend);
            shell::Session session(con, printer, clock, *fs, settings, &log);
            try {
                status = shell::run_program(session, program_menu());
            } catch (const console::Interrupted& sig) {
                status = 128 + sig.signal_number;
            }
        }
        log.event("", "end, status " + std::to_string(status));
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

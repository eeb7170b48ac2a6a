// Builds the terminal console and the platform around it, and runs the program in the
// current directory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "console/clock.h"
#include "console/console.h"
#include "console/printer.h"
#include "console/terminal_backend.h"
#include "data/directory_lock.h"
#include "data/failure.h"
#include "data/file_system.h"
#include "program.h"
#include "shell/session.h"

namespace {

std::string setting(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::string(v) : std::string(fallback);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quarvel;
    if (argc > 1) {
        std::string a = argv[1];
        if (a == "--version") {
            std::puts("quarvel 1.1");
            return 0;
        }
        std::puts(
            "usage: quarvel\n"
            "Runs the coin inventory on the collection in the current directory.\n"
            "Settings: QUARVEL_PRINTER (file, or |command; default PRINTER.TXT),\n"
            "QUARVEL_DRIVE_A and QUARVEL_DRIVE_B (archive drive folders; default A and B).");
        return a == "--help" ? 0 : 2;
    }
    try {
        auto lock = data::lock_directory(".");
        if (!lock) {
            std::fputs(
                "Another Quarvel is already running on this collection folder.\n"
                "Finish it first, then start again.\n",
                stderr);
            return 1;
        }
        auto fs = data::make_posix_file_system();
        console::Printer printer(console::printer_from_setting(setting("QUARVEL_PRINTER", "")));
        console::SystemClock clock;
        shell::Settings settings{setting("QUARVEL_DRIVE_A", "A"), setting("QUARVEL_DRIVE_B", "B")};
        int status = 0;
        {
            auto backend = console::make_terminal_backend();
            console::Console con(*backend);
            shell::Session session(con, printer, clock, *fs, settings);
            try {
                status = shell::run_program(session, program_functions());
            } catch (const console::Interrupted& sig) {
                status = 128 + sig.signal_number;
            }
        }
        return status;
    } catch (const data::Failure& f) {
        console::restore_terminal_now();
        std::fprintf(stderr, "quarvel: ended by error %d\n", f.number);
        return 1;
    } catch (const console::DeviceFailure& d) {
        console::restore_terminal_now();
        std::fprintf(stderr, "quarvel: ended by a device failure: %s\n",
                     std::strerror(d.errno_value));
        return 1;
    } catch (const std::exception& e) {
        // A terminal that cannot be set up, or a failure before the error trap takes over.
        console::restore_terminal_now();
        std::fprintf(stderr, "quarvel: %s\n", e.what());
        return 1;
    }
}

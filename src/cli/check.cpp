// The findings as lines a collector can act on: the file, then what was found. Notes say
// what is unusual but sound; only findings of damage make the status 1.
#include "cli/check.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "cli/options.h"
#include "data/collection_check.h"
#include "rules/cp437_text.h"
#include "rules/escaped_name.h"

namespace quarvel::cli {

int run_check(const Context& ctx, const CheckOptions& o) {
    return run_command(ctx, [&] {
        // The findings are written once the read lock is let go.
        const std::vector<data::Finding> found = [&] {
            const auto lock = lock_for_reading(ctx);
            return data::check_collection(ctx.fs, ctx.data_dir, o.drive_folders);
        }();
        std::size_t findings = 0, notes = 0;
        for (const data::Finding& f : found) {
            const bool note = data::is_note(f.kind);
            (note ? notes : findings) += 1;
            ctx.out << rules::escaped_name(f.file) << ": " << rules::cp437_to_utf8(f.detail)
                    << (note ? " [note: " : " [") << data::kind_name(f.kind) << "]\n";
        }
        if (found.empty()) {
            ctx.out << "no findings\n";
            return status::ok;
        }
        ctx.out << findings << (findings == 1 ? " finding, " : " findings, ") << notes
                << (notes == 1 ? " note\n" : " notes\n");
        return findings > 0 ? status::failed : status::ok;
    });
}

Run setup_check(CLI::App& sub) {
    sub.footer(
        "Exit status 0 when clean, 1 when something was found. Changes nothing.\n"
        "Example: quarvel check --data ~/coins\nSee quarvel(1).");
    return [](Context& ctx) {
        CheckOptions o;
        const data::Settings settings = ctx.settings();
        o.drive_folders = {settings.drive_a, settings.drive_b};
        return run_check(ctx, o);
    };
}

}  // namespace quarvel::cli

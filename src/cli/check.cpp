// The findings as lines a collector can act on: the file, then what was found.
#include "cli/check.h"

#include <ostream>

#include "cli/domain.h"
#include "data/collection_check.h"

namespace quarvel::cli {

int run_check(const Job& ctx, const CheckOptions& o) {
    return run_command(ctx, "check", [&] {
        const auto lock = lock_collection(ctx);
        const std::vector<data::Finding> found =
            data::check_collection(ctx.fs, ctx.data_dir, o.drive_folders);
        for (const data::Finding& f : found) {
            ctx.out << cp437_to_utf8(f.file) << ": " << cp437_to_utf8(f.detail) << " ["
                    << data::kind_name(f.kind) << "]\n";
        }
        if (found.empty()) {
            ctx.out << "no findings\n";
            return status::ok;
        }
        ctx.out << found.size() << (found.size() == 1 ? " finding\n" : " findings\n");
        return status::failed;
    });
}

}  // namespace quarvel::cli

// Quit's backup is the automatic backup after a change, at the moment the session ends.
#include "backups/quit_backup.h"

namespace quarvel::backups {

QuitBackup make_quit_backup(const Job& job, const std::string& real_dir, const Drives& drives,
                            const data::Environment& env, std::time_t now) {
    const Automatic a{real_dir, drives, env,
                      [now] { return static_cast<UtcNanos>(now) * nanos_per_second; }};
    return back_up_after_change(job, a, MadeBy::quit);
}

}  // namespace quarvel::backups

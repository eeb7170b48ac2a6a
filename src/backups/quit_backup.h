// The backup the terminal program makes when a session that changed the collection quits.
#pragma once

#include <ctime>
#include <string>

#include "backups/automatic_backup.h"

namespace quarvel::backups {

using QuitBackup = AutomaticBackup;

// back_up_after_change() of the collection in job.data_dir (whose real path is `real_dir`)
// as the terminal program quits at `now`, with the collection lock held and the terminal put
// back. An archive left half written by an earlier backup that was cut short is removed.
QuitBackup make_quit_backup(const Job& job, const std::string& real_dir, const Drives& drives,
                            const data::Environment& env, std::time_t now);

}  // namespace quarvel::backups

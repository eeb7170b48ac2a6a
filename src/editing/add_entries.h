// The add screen: appends records to the open coin file, one per pass.
#pragma once

#include "shell/coin_file.h"
#include "shell/session.h"

namespace quarvel::editing {

enum class AddEnd {
    browser,  // the user left: the browser starts again at its empty-file check
    menu,     // the file is full
};

AddEnd add_entries(shell::Session& s, shell::OpenCoinFile& f);

}  // namespace quarvel::editing

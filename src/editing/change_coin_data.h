// Changing one record of the browser's screen: pointer mode, then the six fields.
#pragma once

#include "shell/coin_file.h"
#include "shell/session.h"

namespace quarvel::editing {

enum class ChangeEnd {
    redraw,  // stored or terminated: the browser draws its screen anew
    menu,    // "?" in pointer mode
};

// `first_record` is the number of the record on the screen's first line (row 4); the
// heading record count is the file's record count.
ChangeEnd change_coin_data(shell::Session& s, shell::OpenCoinFile& f, int first_record);

}  // namespace quarvel::editing

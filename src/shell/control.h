// The two non-local exits of a screen: straight back to the main menu, or a failure for
// the error trap (data::Error, carrying the error number).
#pragma once

#include "data/failure.h"

namespace quarvel::shell {

// The one control exception: not a failure but the way a screen returns straight to the main
// menu (the user typed ? or left a question), so it is no data::Error and is never reported.
struct BackToMenu {};

using data::Error;

}  // namespace quarvel::shell

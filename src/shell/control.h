// The two non-local exits of a screen: straight back to the main menu, or a failure for
// the error trap (data::Failure, carrying the error number).
#pragma once

#include "data/failure.h"

namespace quarvel::shell {

struct BackToMenu {};

using data::Failure;

}  // namespace quarvel::shell

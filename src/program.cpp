// The main-menu functions in the order of the menu keys "PERLACFSMDONT".
#include "program.h"

namespace quarvel {

shell::FunctionTable program_functions() {
    shell::FunctionTable table;
    // P E R L A C F S M D O N T
    return table;
}

}  // namespace quarvel

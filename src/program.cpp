// The main-menu functions in the order of the menu keys "PERLACFSMDONT".
#include "program.h"

#include "reports/report_value.h"

namespace quarvel {

shell::FunctionTable program_functions() {
    shell::FunctionTable table;
    // P E R L A C F S M D O N T
    table[2] = reports::report_value;
    return table;
}

}  // namespace quarvel

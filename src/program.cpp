// The main-menu functions in the order of the menu keys "PERLACFSMDONT".
#include "program.h"

#include "editing/record_browser.h"
#include "reports/print_one_file.h"

namespace quarvel {

shell::FunctionTable program_functions() {
    shell::FunctionTable table;
    // P E R L A C F S M D O N T
    table[0] = reports::print_one_file;
    table[1] = editing::edit_one_file;
    return table;
}

}  // namespace quarvel

// The main-menu functions in the order of the menu keys "PERLACFSMDONT".
#include "program.h"

#include "reports/list_needed_coins.h"
#include "reports/print_checklist.h"
#include "reports/print_file_list.h"

namespace quarvel {

shell::FunctionTable program_functions() {
    shell::FunctionTable table;
    // P E R L A C F S M D O N T
    table[3] = reports::list_needed_coins;
    table[5] = reports::print_checklist;
    table[6] = reports::print_file_list;
    return table;
}

}  // namespace quarvel

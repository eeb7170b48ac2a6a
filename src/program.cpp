// The main-menu functions in the order of the menu keys "PERLACFSMDONT".
#include "program.h"

#include "maintenance/create_new_file.h"
#include "maintenance/sort_master_file.h"
#include "maintenance/sort_one_file.h"

namespace quarvel {

shell::FunctionTable program_functions() {
    shell::FunctionTable table;
    // P E R L A C F S M D O N T
    table[7] = maintenance::sort_one_file;
    table[8] = maintenance::sort_master_file;
    table[11] = maintenance::create_new_file;
    return table;
}

}  // namespace quarvel

// The main-menu functions in the order of the menu keys "PERLACFSMDONT".
#include "program.h"

#include "maintenance/delete_one_file.h"
#include "maintenance/edit_file_description.h"
#include "maintenance/merge_two_files.h"
#include "maintenance/sort_master_file.h"

namespace quarvel {

shell::FunctionTable program_functions() {
    shell::FunctionTable table;
    // P E R L A C F S M D O N T
    table[8] = maintenance::sort_master_file;
    table[9] = maintenance::edit_file_description;
    table[10] = maintenance::delete_one_file;
    table[12] = maintenance::merge_two_files;
    return table;
}

}  // namespace quarvel

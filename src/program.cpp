// The main-menu functions in the order of the menu keys "PERLACFSMDONT".
#include "program.h"

#include "archive/archive_recall.h"
#include "editing/record_browser.h"
#include "maintenance/create_new_file.h"
#include "maintenance/delete_one_file.h"
#include "maintenance/edit_file_description.h"
#include "maintenance/merge_two_files.h"
#include "maintenance/sort_master_file.h"
#include "maintenance/sort_one_file.h"
#include "reports/list_needed_coins.h"
#include "reports/print_checklist.h"
#include "reports/print_file_list.h"
#include "reports/print_one_file.h"
#include "reports/report_value.h"

namespace quarvel {

shell::FunctionTable program_functions() {
    shell::FunctionTable table;
    // P E R L A C F S M D O N T
    table[0] = reports::print_one_file;
    table[1] = editing::edit_one_file;
    table[2] = reports::report_value;
    table[3] = reports::list_needed_coins;
    table[4] = archive::archive_recall;
    table[5] = reports::print_checklist;
    table[6] = reports::print_file_list;
    table[7] = maintenance::sort_one_file;
    table[8] = maintenance::sort_master_file;
    table[9] = maintenance::edit_file_description;
    table[10] = maintenance::delete_one_file;
    table[11] = maintenance::create_new_file;
    table[12] = maintenance::merge_two_files;
    return table;
}

}  // namespace quarvel

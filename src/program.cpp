// The main menu: each function's key, its bar and the function, written once.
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

// Builds the table that ties a menu key to its bar and to the function it runs, so a menu function
// is added or moved by its entry here. The entries hold the functions themselves: nothing is
// called while the table is built.
shell::MenuTable program_menu() {
    // No key is used twice, so D edits a description and O deletes a file. Bars stand two rows
    // apart in columns 15 and 45, their labels padded to 22 and 23 characters so the bars of a
    // column end together.
    return {
        {'P', 5, 15, " Print coin files     ", reports::print_one_file},
        {'E', 7, 15, " Edit Coin Files      ", editing::edit_one_file},
        {'R', 9, 15, " Report Value         ", reports::report_value},
        {'L', 11, 15, " List Needed Coins    ", reports::list_needed_coins},
        {'A', 13, 15, " Archive/Recall File  ", archive::archive_recall},
        {'C', 15, 15, " Print Checklist      ", reports::print_checklist},
        {'F', 17, 15, " Print File List      ", reports::print_file_list},
        {'S', 5, 45, " Sort One File         ", maintenance::sort_one_file},
        {'M', 7, 45, " Sort Master File      ", maintenance::sort_master_file},
        {'D', 9, 45, " Edit File Description ", maintenance::edit_file_description},
        {'O', 11, 45, " Delete One File       ", maintenance::delete_one_file},
        {'N', 13, 45, " Create New File       ", maintenance::create_new_file},
        {'T', 15, 45, " Merge Two Files       ", maintenance::merge_two_files},
    };
}

}  // namespace quarvel

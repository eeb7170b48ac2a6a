// Delete One File: shows what is about to go with its total value, warns, and on "Y"
// removes the description before the coin file.
#include "maintenance/delete_one_file.h"

#include <string>

#include "data/replace_file.h"
#include "shell/coin_file.h"
#include "shell/numbers.h"
#include "shell/screens.h"

namespace quarvel::maintenance {
namespace {

using shell::Colour;
using shell::Session;

constexpr std::string_view function_title = "       DELETE ONE FILE        ";

float total_value(shell::OpenCoinFile& f) {
    float total = 0;
    for (const data::CoinRecord& r : data::read_coins(f.file(), f.fd.record_count)) {
        total = shell::add_product(total, r.quantity, r.value);
    }
    return total;
}

void show_file(Session& s, const data::FileDescription& fd, float total) {
    auto& c = s.con;
    c.fg(Colour::light_cyan);
    c.print_at(1, 5, "DENOMINATION");
    c.tab(35);
    c.print("VARIETY");
    c.tab(67);
    c.print("RECORDS");
    shell::prompt_colour(s);
    c.print_at(3, 5, fd.denomination.view());
    c.tab(35);
    c.print(fd.variety.view());
    c.tab(67);
    c.print(shell::list_form(fd.record_count));
    c.print_at(6, 25, "TOTAL VALUE = ");
    shell::entry_colour(s);
    c.print(shell::fixed2(total, 9));
}

void show_warning(Session& s) {
    s.con.fg(Colour::light_cyan);
    s.con.print_at(10, 10, "DELETING A FILE WILL PERMANENTLY REMOVE THAT FILE");
    s.con.print_at(11, 10, "FILE FROM YOUR DISK. IF YOU THINK THAT YOU MAY");
    s.con.print_at(12, 10, "WANT TO RECOVER THIS FILE AT SOME FUTURE TIME,");
    s.con.print_at(13, 10, "YOU SHOULD USE THE ARCHIVE/RECALL SELECTION ON");
    s.con.print_at(14, 10, "THE MAIN MENU.");
}

}  // namespace

void delete_one_file(Session& s) {
    std::optional<shell::OpenCoinFile> chosen = shell::choose_coin_file(s, function_title);
    if (!chosen) return;
    const std::string name = chosen->fd.file_name.trimmed();
    s.con.clear();
    shell::standard_colour(s);
    show_file(s, chosen->fd, total_value(*chosen));
    show_warning(s);

    if (shell::upper(shell::ask_prompted(s, 16, 20, "DELETE THIS FILE (Y/N) ")) != "Y") return;
    // The description goes first: a failure after it leaves a coin file that nothing
    // names, never a description naming a file that is gone.
    s.remove_description(chosen->selected);
    chosen.reset();
    // A description left twice by a crash must not lose the file the other one still names.
    if (!s.is_named(name)) data::remove_durably(s.fs, data::path_in("", name));
}

}  // namespace quarvel::maintenance

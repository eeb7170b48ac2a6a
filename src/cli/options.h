// What the options of several subcommands share: the width of the text tables and --format.
#pragma once

#include <CLI/CLI.hpp>
#include <map>
#include <string>

#include "cli/command_line.h"
#include "exchange/record_list.h"

namespace quarvel::cli {

// The formats of the listings: a text table, CSV or JSON lines.
using exchange::TableFormat;

// The width the text tables fit: COLUMNS when it is a number of 40 or more, else the width of
// the terminal standard output goes to, else 80.
int terminal_columns(const Context& ctx);

// --format NAME, in any case, into `target`; anything else is a usage error that lists the
// names (an enum's numbers are not names a user should meet).
template <typename Format>
void add_format(CLI::App& sub, Format& target, const std::map<std::string, Format>& names,
                const std::string& help) {
    sub.add_option_function<std::string>(
           "--format", [&target, names](const std::string& name) { target = names.at(name); }, help)
        ->transform(CLI::IsMember(names, CLI::ignore_case))
        ->type_name("FORMAT");
}

// --format table|csv|json, in any case, into `target`.
void add_table_format(CLI::App& sub, TableFormat& target, const std::string& help);

}  // namespace quarvel::cli

// The options several subcommands share.
#include "cli/options.h"

#include <optional>

#include "data/standard_output.h"

namespace quarvel::cli {

int terminal_columns(const Context& ctx) {
    const std::string columns = ctx.settings().columns.value_or("");
    if (!columns.empty() && columns.size() <= 6 &&
        columns.find_first_not_of("0123456789") == std::string::npos) {
        const int n = std::stoi(columns);
        if (n >= 40) return n;
    }
    if (const std::optional<int> width = data::standard_output_columns()) return *width;
    return 80;
}

namespace {

const std::map<std::string, TableFormat> table_formats = {
    {"table", TableFormat::table}, {"csv", TableFormat::csv}, {"json", TableFormat::json}};

}  // namespace

void add_table_format(CLI::App& sub, TableFormat& target, const std::string& help) {
    add_format(sub, target, table_formats, help);
}

}  // namespace quarvel::cli

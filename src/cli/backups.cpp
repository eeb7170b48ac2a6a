// The listing of the backups folder: per backup its number (what BACKUP arguments take), time,
// what made it, files and the value report's totals, then a line per coin file that changed
// since the backup before it. The figures come from the engine's backup_summary().
#include "cli/backups.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "backups/backup_summary.h"
#include "cli/backup.h"
#include "cli/change_rows.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/table.h"
#include "data/places.h"
#include "exchange/record_rows.h"

namespace quarvel::cli {
namespace {

struct BackupsOptions {
    std::string from;
    TableFormat format = TableFormat::table;
};

std::string counted(std::size_t n, const char* what) {
    return std::to_string(n) + ' ' + what + (n == 1 ? "" : "s");
}

std::string heading_line(std::size_t number, const backups::BackupSummary& b) {
    std::string line =
        std::to_string(number) + "  " + backups::local_time_text(b.recorded) + "  " + b.kind + "  ";
    if (b.files) {
        line += counted(*b.files, "file") + "  " +
                counted(static_cast<std::size_t>(b.totals.records), "record") + "  cost " +
                money(b.totals.cost) + "  value " + money(b.totals.value) + "  ";
    } else {
        line += "? files  ";
    }
    line += std::to_string(b.bytes) + " bytes  " + b.path;
    if (!b.files) line += "  (damaged: " + b.fault + ")";
    return line;
}

void write_text(std::ostream& os, const std::vector<backups::ListedSummary>& found) {
    for (std::size_t i = 0; i < found.size(); ++i) {
        os << heading_line(i + 1, found[i].summary) << '\n';
        for (const std::string& line : collection::diff_lines(found[i].changes))
            os << "    " << line << '\n';
    }
}

// The backup's own columns: filled on its row, its number and time alone on its change rows.
void append_backup_fields(std::string& line, std::size_t number, const backups::BackupSummary& b,
                          bool whole) {
    const bool figures = whole && b.files.has_value();
    const std::string fields[] = {
        std::to_string(number),
        backups::local_time_text(b.recorded),
        std::to_string(b.recorded),
        whole ? b.kind : "",
        figures ? std::to_string(*b.files) : "",
        figures ? std::to_string(b.totals.records) : "",
        figures ? std::to_string(b.totals.coins) : "",
        figures ? money_field(b.totals.cost) : "",
        figures ? money_field(b.totals.value) : "",
        whole ? std::to_string(b.bytes) : "",
        whole ? b.path : "",
        whole ? b.fault : "",
    };
    for (const std::string& f : fields) {
        exchange::append_csv_field(line, f);
        line += ',';
    }
}

void write_csv(std::ostream& os, const std::vector<backups::ListedSummary>& found) {
    os << "backup,time,recorded,kind,files,records,coins,cost,value,bytes,path,damaged,"
       << diff_csv_header << "\r\n";
    const std::size_t change_columns =
        static_cast<std::size_t>(std::count(diff_csv_header.begin(), diff_csv_header.end(), ','));
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::string line;
        append_backup_fields(line, i + 1, found[i].summary, true);
        line += std::string(change_columns, ',') + "\r\n";
        for (const collection::DiffRow& r : found[i].changes) {
            append_backup_fields(line, i + 1, found[i].summary, false);
            append_diff_csv(line, r);
            line += "\r\n";
        }
        os << line;
    }
}

void write_json(std::ostream& os, const std::vector<backups::ListedSummary>& found) {
    for (std::size_t i = 0; i < found.size(); ++i) {
        const backups::BackupSummary& b = found[i].summary;
        std::string j = "{\"backup\":" + std::to_string(i + 1) +
                        ",\"time\":" + json_text(backups::local_time_text(b.recorded)) +
                        ",\"recorded\":" + std::to_string(b.recorded) +
                        ",\"kind\":" + json_text(b.kind) + ",\"path\":" + json_text(b.path) +
                        ",\"bytes\":" + std::to_string(b.bytes);
        if (b.files) {
            j += ",\"files\":" + std::to_string(*b.files) +
                 ",\"records\":" + std::to_string(b.totals.records) +
                 ",\"coins\":" + std::to_string(b.totals.coins) +
                 ",\"cost\":" + json_amount_of(money_field(b.totals.cost)) +
                 ",\"value\":" + json_amount_of(money_field(b.totals.value));
        } else {
            j += ",\"damaged\":" + json_text(b.fault);
        }
        j += ",\"changes\":[";
        for (std::size_t k = 0; k < found[i].changes.size(); ++k)
            j += (k ? ",{" : "{") + diff_json_members(found[i].changes[k]) + "}";
        os << j << "]}\n";
    }
}

}  // namespace

Run setup_backups(CLI::App& sub) {
    auto o = std::make_shared<BackupsOptions>();
    sub.add_option("--from", o->from, "the collection folder (default: the --data one)")
        ->type_name("DIR");
    add_table_format(sub, o->format, "table (the default), csv or json");
    sub.footer(
        "Lists the backups in the collection's backups folder, newest first, each read back "
        "and checked:\nits number (what a BACKUP argument of diff takes), time, what made it, "
        "files, records,\ncost and value, and a line per coin file changed since the backup "
        "before it. The table\nends with the space the folder takes. Exit status 1 when a backup "
        "is damaged.\nExample: quarvel backups --from ~/coins\nSee quarvel(1).");
    return [o](Context& ctx) {
        return run_command(ctx, [&] {
            const std::string collection = o->from.empty() ? ctx.data_dir : o->from;
            const std::string folder =
                with_statuses([&] { return backups::backups_folder(ctx.env, collection); });
            const std::vector<backups::ListedSummary> found =
                with_statuses([&] { return backups::summarize_backups(ctx.fs, folder); });
            if (found.empty() && o->format == TableFormat::table) {
                note(ctx) << backups::no_backups(collection, folder) << '\n';
                return status::ok;
            }
            Output out(ctx, "");
            std::ostream& os = out.stream();
            if (o->format == TableFormat::csv) {
                write_csv(os, found);
            } else if (o->format == TableFormat::json) {
                write_json(os, found);
            } else {
                write_text(os, found);
                os << counted(found.size(), "backup") << "  "
                   << backups::folder_bytes(ctx.fs, folder) << " bytes in " << folder << '\n';
            }
            out.finish();
            for (const backups::ListedSummary& b : found)
                if (!b.summary.files) return status::failed;
            return status::ok;
        });
    };
}

}  // namespace quarvel::cli

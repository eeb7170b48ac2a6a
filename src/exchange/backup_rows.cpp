// The backups listing's lines, rows and objects.
#include "exchange/backup_rows.h"

#include <algorithm>
#include <ostream>

#include "exchange/change_rows.h"
#include "exchange/record_rows.h"
#include "exchange/table.h"

namespace quarvel::exchange {
namespace {

std::string counted(std::size_t n, const char* what) {
    return std::to_string(n) + ' ' + what + (n == 1 ? "" : "s");
}

std::string heading_line(std::size_t number, const ListedBackup& b) {
    std::string line = std::to_string(number) + "  " + b.time + "  " + b.kind + "  ";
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

// The backup's own columns: filled on its row, its number and time alone on its change rows.
void append_backup_fields(std::string& line, std::size_t number, const ListedBackup& b,
                          bool whole) {
    const bool figures = whole && b.files.has_value();
    const std::string fields[] = {
        std::to_string(number),
        b.time,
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
        append_csv_field(line, f);
        line += ',';
    }
}

}  // namespace

void write_backups_text(std::ostream& os, const std::vector<ListedBackup>& listed,
                        std::uint64_t bytes, const std::string& folder) {
    for (std::size_t i = 0; i < listed.size(); ++i) {
        os << heading_line(i + 1, listed[i]) << '\n';
        for (const std::string& line : collection::diff_lines(listed[i].changes))
            os << "    " << line << '\n';
    }
    os << counted(listed.size(), "backup") << "  " << bytes << " bytes in " << folder << '\n';
}

void write_backups_csv(std::ostream& os, const std::vector<ListedBackup>& listed) {
    os << "backup,time,recorded,kind,files,records,coins,cost,value,bytes,path,damaged,"
       << diff_csv_header << "\r\n";
    const std::size_t change_columns =
        static_cast<std::size_t>(std::count(diff_csv_header.begin(), diff_csv_header.end(), ','));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        std::string line;
        append_backup_fields(line, i + 1, listed[i], true);
        line += std::string(change_columns, ',') + "\r\n";
        for (const collection::DiffRow& r : listed[i].changes) {
            append_backup_fields(line, i + 1, listed[i], false);
            append_diff_csv(line, r);
            line += "\r\n";
        }
        os << line;
    }
}

void write_backups_json(std::ostream& os, const std::vector<ListedBackup>& listed) {
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const ListedBackup& b = listed[i];
        std::string j = "{\"backup\":" + std::to_string(i + 1) + ",\"time\":" + json_text(b.time) +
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
        for (std::size_t k = 0; k < b.changes.size(); ++k)
            j += (k ? ",{" : "{") + diff_json_members(b.changes[k]) + "}";
        os << j << "]}\n";
    }
}

}  // namespace quarvel::exchange

// History days as CSV rows and JSON lines.
#include "exchange/history_rows.h"

#include <ostream>
#include <string>

#include "exchange/change_rows.h"
#include "exchange/table.h"

namespace quarvel::exchange {

void write_history_csv(std::ostream& os, const std::vector<collection::HistoryDay>& days) {
    std::string out = "date,recorded,backups,coin_files,records,blank_records,coins,cost,value\r\n";
    for (const collection::HistoryDay& d : days) {
        out += d.date + ',' + std::to_string(d.recorded) + ',' + std::to_string(d.backups) + ',' +
               std::to_string(d.totals.files) + ',' + std::to_string(d.totals.records) + ',' +
               std::to_string(d.totals.blank_records) + ',' + std::to_string(d.totals.coins) + ',' +
               money_field(d.totals.cost) + ',' + money_field(d.totals.value) + "\r\n";
    }
    os << out;
}

void write_history_json(std::ostream& os, const std::vector<collection::HistoryDay>& days) {
    for (const collection::HistoryDay& d : days) {
        os << "{\"date\":" << json_text(d.date) << ",\"recorded\":" << d.recorded
           << ",\"backups\":" << d.backups << ",\"coin_files\":" << d.totals.files
           << ",\"records\":" << d.totals.records << ",\"blank_records\":" << d.totals.blank_records
           << ",\"coins\":" << d.totals.coins
           << ",\"cost\":" << json_amount_of(money_field(d.totals.cost))
           << ",\"value\":" << json_amount_of(money_field(d.totals.value)) << "}\n";
    }
}

}  // namespace quarvel::exchange

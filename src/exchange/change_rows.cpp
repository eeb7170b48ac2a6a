// Diff rows as CSV fields and JSON members.
#include "exchange/change_rows.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "exchange/record_rows.h"

namespace quarvel::exchange {

using collection::DiffKind;

namespace {

bool is_record_row(DiffKind k) {
    return k == DiffKind::record_added || k == DiffKind::record_removed ||
           k == DiffKind::record_changed || k == DiffKind::record_blanked;
}

bool has_field(DiffKind k) {
    return k == DiffKind::record_changed || k == DiffKind::description_changed;
}

}  // namespace

std::string json_text(std::string_view utf8) {
    return nlohmann::json(std::string(utf8))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_amount_of(std::string_view amount) {
    const bool number = !amount.empty() &&
                        (amount[0] == '-' || (amount[0] >= '0' && amount[0] <= '9')) &&
                        amount != "-INF";
    return number ? std::string(amount) : "null";
}

void append_diff_csv(std::string& out, const collection::DiffRow& r) {
    const bool record = is_record_row(r.kind);
    const bool counts = r.kind == DiffKind::file_changed;
    const bool whole = r.kind == DiffKind::file_added || r.kind == DiffKind::file_removed;
    const std::string fields[] = {
        std::string(collection::kind_name(r.kind)),
        r.file,
        r.description,
        record ? std::to_string(r.record) : "",
        r.date,
        r.variety,
        r.grade,
        r.quantity,
        r.cost,
        r.value,
        r.field,
        r.before,
        r.after,
        whole ? std::to_string(r.records) : "",
        counts ? std::to_string(r.added) : "",
        counts ? std::to_string(r.removed) : "",
        counts ? std::to_string(r.changed) : "",
        counts ? std::to_string(r.blanked) : "",
    };
    bool first = true;
    for (const std::string& f : fields) {
        if (!first) out += ',';
        first = false;
        exchange::append_csv_field(out, f);
    }
}

std::string diff_json_members(const collection::DiffRow& r) {
    std::string j = "\"change\":" + json_text(collection::kind_name(r.kind)) +
                    ",\"file\":" + json_text(r.file) +
                    ",\"description\":" + json_text(r.description);
    if (is_record_row(r.kind)) {
        j += ",\"record\":" + std::to_string(r.record) + ",\"date\":" + json_text(r.date) +
             ",\"variety\":" + json_text(r.variety) + ",\"grade\":" + json_text(r.grade) +
             ",\"quantity\":" + (r.quantity.empty() ? "null" : r.quantity) +
             ",\"cost\":" + json_amount_of(r.cost) + ",\"value\":" + json_amount_of(r.value);
    }
    if (has_field(r.kind)) {
        j += ",\"field\":" + json_text(r.field) + ",\"before\":" + json_text(r.before) +
             ",\"after\":" + json_text(r.after);
    }
    if (r.kind == DiffKind::file_added || r.kind == DiffKind::file_removed)
        j += ",\"records\":" + std::to_string(r.records);
    if (r.kind == DiffKind::file_changed) {
        j += ",\"added\":" + std::to_string(r.added) + ",\"removed\":" + std::to_string(r.removed) +
             ",\"changed\":" + std::to_string(r.changed) +
             ",\"blanked\":" + std::to_string(r.blanked);
    }
    return j;
}

void write_diff_csv(std::ostream& os, const std::vector<collection::DiffRow>& rows) {
    std::string out(diff_csv_header);
    out += "\r\n";
    for (const collection::DiffRow& r : rows) {
        append_diff_csv(out, r);
        out += "\r\n";
    }
    os << out;
}

void write_diff_json(std::ostream& os, const std::vector<collection::DiffRow>& rows) {
    for (const collection::DiffRow& r : rows) os << '{' << diff_json_members(r) << "}\n";
}

}  // namespace quarvel::exchange

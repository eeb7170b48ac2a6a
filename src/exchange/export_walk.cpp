// The walk of an export and its text formats.
#include "exchange/export_walk.h"

#include <utility>

#include "data/exit_status.h"

namespace quarvel::exchange {

void for_each_exported_record(
    ExportWalk& walk, const std::function<void(const CoinFile&, const FileColumns&)>& on_file,
    const std::function<void(const CoinFile&, const FileColumns&, int number,
                             const data::CoinRecord&)>& on_record) {
    for (const CoinFile& f : walk.files) {
        const FileColumns columns(f);
        on_file(f, columns);
        int number = 0;
        for (const data::CoinRecord& r : f.records) {
            ++number;
            if (!walk.with_blank && r.is_blank()) {
                ++walk.blank_left_out;
                continue;
            }
            on_record(f, columns, number, r);
        }
    }
}

void check_named_files(const std::vector<data::FileDescription>& master,
                       const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        bool described = false;
        for (const auto& d : master)
            described = described || (!d.names_no_file() && d.file_name.trimmed() == name);
        if (!described)
            throw data::refusal(data::status::data_error,
                                "no description names a coin file " + name);
    }
}

void write_text_records(ExportWalk& walk, TextFormat format, std::size_t chunk,
                        const std::function<void(std::string_view)>& write) {
    std::string buf;
    buf.reserve(chunk + 4096);
    if (format == TextFormat::csv) {
        buf += csv_header();
        buf += "\r\n";
    }
    for_each_exported_record(
        walk, [](const CoinFile&, const FileColumns&) {},
        [&](const CoinFile&, const FileColumns& columns, int number, const data::CoinRecord& r) {
            if (format == TextFormat::csv) {
                append_csv_row(buf, columns, number, r);
            } else {
                append_json_row(buf, columns, number, r);
            }
            if (buf.size() >= chunk) {
                write(buf);
                buf.clear();
            }
        });
    write(buf);
}

std::vector<std::string> export_notes(const ExportWalk& walk) {
    std::vector<std::string> lines;
    if (const long n = walk.blank_left_out; n != 0)
        lines.push_back(std::to_string(n) + (n == 1 ? " blank record" : " blank records") +
                        " left out; --with-blank keeps them");
    for (std::string& line : left_out(walk.refused)) lines.push_back(std::move(line));
    return lines;
}

data::Error output_error(int errno_value, const std::string& shown) {
    data::Error e{data::error_number_for_errno(errno_value), errno_value, shown};
    e.exit_status = data::status::io_error;
    return e;
}

}  // namespace quarvel::exchange

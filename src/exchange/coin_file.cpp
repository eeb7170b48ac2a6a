// The coin files of a collection read whole through the data layer.
#include "exchange/coin_file.h"

#include <utility>

#include "data/exit_status.h"
#include "data/file_names.h"
#include "data/record_file.h"
#include "rules/cp437_text.h"
#include "rules/escaped_name.h"

namespace quarvel::exchange {

std::vector<data::CoinRecord> read_coin_records(data::FileSystem& fs, const std::string& dir,
                                                const data::FileDescription& d) {
    const int count = d.record_count;
    if (count <= 0) return {};
    const std::string path = data::path_in(dir, d.file_name.trimmed());
    if (!fs.exists(path))
        return std::vector<data::CoinRecord>(static_cast<std::size_t>(count),
                                             data::CoinRecord::zero());
    data::RecordFile file(fs, path, data::coin_record_size, data::Access::read_only);
    return data::read_coins(file, count);
}

CoinFiles read_coin_files(data::FileSystem& fs, const std::string& dir,
                          const std::vector<data::FileDescription>& master,
                          const std::vector<std::string>& only) {
    CoinFiles read;
    for (std::size_t i = 0; i < master.size(); ++i) {
        const data::FileDescription& d = master[i];
        if (d.names_no_file()) continue;
        CoinFile f;
        f.master_record = static_cast<int>(i) + 1;
        f.description = d;
        f.name = d.file_name.trimmed();
        if (!only.empty()) {
            bool wanted = false;
            for (const std::string& n : only) wanted = wanted || n == f.name;
            if (!wanted) continue;
        }
        if (!data::is_plain_name(f.name)) {
            read.refused.push_back(f.name);
            continue;
        }
        f.records = read_coin_records(fs, dir, d);
        read.files.push_back(std::move(f));
    }
    return read;
}

std::vector<std::string> left_out(const std::vector<std::string>& refused) {
    std::vector<std::string> lines;
    lines.reserve(refused.size());
    for (const std::string& name : refused)
        lines.push_back("left out \"" + rules::cp437_to_utf8(name) +
                        "\": a description names it, but it is not a plain coin-file name");
    return lines;
}

data::Error too_long(const std::string& name) {
    return data::refusal(
        data::status::data_error,
        rules::escaped_name(name) + " is longer than 2147483647 bytes; see quarvel check");
}

bool regular_or_missing(data::FileSystem& fs, const std::string& path) {
    const data::FileKind kind = fs.kind(path);
    if (kind == data::FileKind::missing) return false;
    if (kind != data::FileKind::regular) throw data::Error{data::error::path_access, 0, path};
    return true;
}

std::vector<std::uint8_t> read_collection_file(data::FileSystem& fs, const std::string& dir,
                                               const std::string& name) {
    const std::string path = data::path_in(dir, name);
    if (!regular_or_missing(fs, path)) return {};
    data::RecordFile f(fs, path, 1, data::Access::read_only);
    const std::uint64_t length = f.length();
    if (length > longest_file) throw too_long(name);
    if (length == 0) return {};
    return f.read_block(1, static_cast<int>(length));
}

}  // namespace quarvel::exchange

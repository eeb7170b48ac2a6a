// The lock, error reporting and collection reading every subcommand shares.
#include "cli/command.h"

#include <ostream>
#include <span>
#include <utility>

#include "data/failure.h"
#include "data/file_system.h"
#include "data/record_file.h"
#include "rules/escaped_name.h"

namespace quarvel::cli {

namespace {

Context existing_folder(const Context& ctx) {
    const std::string dir = ctx.data_dir.empty() ? "." : ctx.data_dir;
    if (ctx.fs.folder_state(dir) == data::FolderState::missing) {
        throw CommandError{status::io_error, "no folder " + dir};
    }
    Context at = ctx;
    at.data_dir = dir;
    return at;
}

}  // namespace

std::unique_ptr<data::DirectoryLock> lock_collection(const Context& ctx) {
    return existing_folder(ctx).lock();
}

std::unique_ptr<data::ReadLock> lock_for_reading(const Context& ctx) {
    return existing_folder(ctx).read_lock();
}

std::string failure_text(int n) {
    return data::reason(data::Failure{n});
}

std::vector<data::FileDescription> read_master(const Context& ctx) {
    const std::string path = data::path_in(ctx.data_dir, data::master_file_name);
    if (!ctx.fs.exists(path)) {
        const std::string folder = ctx.data_dir.empty() ? std::string(".") : ctx.data_dir;
        if (ctx.fs.kind(data::path_in(ctx.data_dir, data::master_backup_name)) ==
            data::FileKind::regular) {
            throw CommandError{status::io_error,
                               folder +
                                   " holds no COINMSTR; COINMSTR.BAK holds the last master "
                                   "file: rename it to COINMSTR"};
        }
        throw CommandError{status::io_error,
                           folder + " holds no collection (no COINMSTR); quarvel init makes one"};
    }
    data::RecordFile master(ctx.fs, path, data::description_size, data::Access::read_only);
    return data::read_descriptions(master, data::count_from_length(master.length()));
}

std::vector<std::uint8_t> read_whole_file(const Context& ctx, const std::string& name) {
    const std::string path = data::path_in(ctx.data_dir, name);
    if (!ctx.fs.exists(path)) return {};
    data::RecordFile file(ctx.fs, path, 1, data::Access::read_only);
    const std::uint64_t length = file.length();
    return file.read_block(1, static_cast<int>(length));
}

std::vector<data::CoinRecord> read_coin_records(const Context& ctx,
                                                const data::FileDescription& d) {
    const int count = d.record_count;
    if (count <= 0) return {};
    const std::string path = data::path_in(ctx.data_dir, d.file_name.trimmed());
    if (!ctx.fs.exists(path))
        return std::vector<data::CoinRecord>(static_cast<std::size_t>(count),
                                             data::CoinRecord::zero());
    data::RecordFile file(ctx.fs, path, data::coin_record_size, data::Access::read_only);
    return data::read_coins(file, count);
}

CollectionRead read_collection(const Context& ctx, const std::vector<std::string>& only) {
    CollectionRead read;
    const auto lock = lock_for_reading(ctx);
    read.master = read_master(ctx);
    for (std::size_t i = 0; i < read.master.size(); ++i) {
        const data::FileDescription& d = read.master[i];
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
        f.records = read_coin_records(ctx, d);
        read.files.push_back(std::move(f));
    }
    return read;
}

void for_each_coin_file(const Context& ctx, const std::vector<std::string>& only,
                        std::vector<std::string>* refused,
                        const std::function<void(const CoinFile&)>& visit) {
    CollectionRead read = read_collection(ctx, only);
    if (refused) refused->insert(refused->end(), read.refused.begin(), read.refused.end());
    for (const CoinFile& f : read.files) visit(f);
}

}  // namespace quarvel::cli

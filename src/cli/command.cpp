// The lock, error reporting and collection reading every subcommand shares.
#include "cli/command.h"

#include <ostream>
#include <span>
#include <utility>

#include "collection/master_file.h"
#include "data/failure.h"
#include "data/file_system.h"
#include "rules/escaped_name.h"

namespace quarvel::cli {

namespace {

// "no collection in the current folder (/home/me), in $QUARVEL_DATA (/x) or in the data
// folder (...); quarvel init DIR makes one"
std::string nowhere_found(const Context& ctx) {
    std::string text = "no collection";
    for (std::size_t i = 0; i < ctx.looked.size(); ++i) {
        const auto& [what, folder] = ctx.looked[i];
        text += i == 0 ? " in " : i + 1 == ctx.looked.size() ? " or in " : ", in ";
        text += what + " (" + rules::escaped_text(ctx.fs.absolute_path(folder)) + ")";
    }
    return text + "; quarvel init DIR makes one";
}

Context existing_folder(const Context& ctx) {
    const std::string dir = ctx.data_dir.empty() ? "." : ctx.data_dir;
    if (ctx.fs.folder_state(dir) == data::FolderState::missing) {
        if (!ctx.looked.empty()) throw CommandError{status::io_error, nowhere_found(ctx)};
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

std::function<void(const std::string&)> notes(const Context& ctx) {
    return [&ctx](const std::string& line) { note(ctx) << line << '\n'; };
}

std::vector<data::FileDescription> read_master(const Context& ctx) {
    try {
        return collection::read_master(ctx.fs, ctx.data_dir);
    } catch (const collection::NoCollection& e) {
        // Without --data and nowhere a collection: say where the folder rule looked, unless
        // a COINMSTR.BAK here can stand in.
        if (!ctx.looked.empty() &&
            ctx.fs.kind(data::path_in(ctx.data_dir, data::master_backup_name)) !=
                data::FileKind::regular)
            throw CommandError{status::io_error, nowhere_found(ctx)};
        throw CommandError{status::io_error, e.message};
    }
}

bool note_all(const Context& ctx, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) note(ctx) << line << '\n';
    return !lines.empty();
}

CollectionRead read_collection(const Context& ctx, const std::vector<std::string>& only) {
    CollectionRead read;
    const auto lock = lock_for_reading(ctx);
    read.master = read_master(ctx);
    exchange::CoinFiles coin_files =
        exchange::read_coin_files(ctx.fs, ctx.data_dir, read.master, only);
    read.files = std::move(coin_files.files);
    read.refused = std::move(coin_files.refused);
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

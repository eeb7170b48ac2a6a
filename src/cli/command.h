// What the open-data subcommands share: the lock, the one way their errors are reported, and
// the reading of the collection through the data layer.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "data/directory_lock.h"
#include "data/failure.h"
#include "data/file_system.h"
#include "data/records.h"
#include "exchange/coin_file.h"

namespace quarvel::cli {

// Takes the collection lock of a command that writes; throws CommandError 75 when a running
// Quarvel holds it.
std::unique_ptr<data::DirectoryLock> lock_collection(const Context& ctx);
// Takes the read lock of a command that only reads (Context::read_lock()): hold it while the
// collection's files are read, never while a result is written, so a reader whose output is
// not taken (`quarvel search 1942 | less`) cannot hold up the terminal program.
std::unique_ptr<data::ReadLock> lock_for_reading(const Context& ctx);

// Each line an engine says beside its result, as a note() of the command.
std::function<void(const std::string& line)> notes(const Context& ctx);

// Runs `body`; an error that escapes it is reported by report() under the command's name.
template <typename Body>
int run_command(const Context& ctx, Body&& body) {
    try {
        return body();
    } catch (const data::Error& e) {
        return report(ctx, e);
    }
}

using exchange::CoinFile;

// The counted FileDescriptions of the master file, in order. Throws CommandError 74 when
// the folder holds no master file.
std::vector<data::FileDescription> read_master(const Context& ctx);
// The collection as it was between two writes: the master file, and every description that
// names a file (or those naming one of `only`) with its records, in master-file order. A name
// that is not a plain coin-file name is left out and listed in `refused`. Read under the read
// lock, let go before this returns; the caller holds no lock of the collection.
struct CollectionRead {
    std::vector<data::FileDescription> master;
    std::vector<CoinFile> files;
    std::vector<std::string> refused;
};
CollectionRead read_collection(const Context& ctx, const std::vector<std::string>& only = {});
// read_collection(), then `visit` for each file.
void for_each_coin_file(const Context& ctx, const std::vector<std::string>& only,
                        std::vector<std::string>* refused,
                        const std::function<void(const CoinFile&)>& visit);

// Says each of `lines` on ctx.err as a note of the command; true when there was one.
bool note_all(const Context& ctx, const std::vector<std::string>& lines);

}  // namespace quarvel::cli

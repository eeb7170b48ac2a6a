// Each file goes through the data layer's crash-safe replacement, coin files first and the
// master file last: until the master file is replaced nothing counts the new records.
#include "exchange/replace_files.h"

#include "data/failure.h"
#include "data/replace_file.h"

namespace quarvel::exchange {
namespace {

std::string scratch_for(const std::string& dir, const std::string& name) {
    return data::path_in(
        dir, name == data::master_file_name ? data::master_scratch_name : data::coin_scratch_name);
}

}  // namespace

void replace_files(data::FileSystem& fs, const std::string& dir,
                   const std::vector<FileWrite>& writes) {
    std::size_t replaced = 0;  // files that already hold their new bytes
    try {
        for (const FileWrite& w : writes) {
            data::replace_file(fs, data::path_in(dir, w.name), scratch_for(dir, w.name), w.bytes,
                               [&] { ++replaced; });
        }
    } catch (const data::Error&) {
        // A failure leaves no trace: what was already replaced is put back as it was, in
        // reverse order, so the master file never counts records its coin files lost again.
        for (std::size_t i = replaced; i-- > 0;) {
            const FileWrite& w = writes[i];
            const std::string target = data::path_in(dir, w.name);
            try {
                if (w.existed) {
                    data::replace_file(fs, target, scratch_for(dir, w.name), w.old_bytes);
                } else {
                    data::remove_durably(fs, target);
                }
            } catch (const data::Error&) {
                // The first failure is the one to report; check names what is left.
            }
        }
        throw;
    }
}

}  // namespace quarvel::exchange

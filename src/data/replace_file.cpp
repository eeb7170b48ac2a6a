// Writing a whole file beside its old self and renaming it into place.
#include "data/replace_file.h"

#include "data/failure.h"
#include "data/record_file.h"

namespace quarvel::data {

void replace_file(FileSystem& fs, const std::string& target, const std::string& scratch,
                  std::span<const std::uint8_t> bytes, std::size_t record_length) {
    try {
        {
            // Outside the file table: archive and recall sort with their own files open.
            RecordFile f(fs, scratch, record_length);
            f.truncate_records(0);  // a scratch left by an earlier failure
            if (!bytes.empty()) f.write(1, bytes);
            f.flush();
        }
        fs.rename(scratch, target);
    } catch (const Failure&) {
        try {
            if (fs.exists(scratch)) fs.remove(scratch);
        } catch (const Failure&) {
            // A leftover scratch file is harmless; the first failure is the one to report.
        }
        throw;
    }
}

}  // namespace quarvel::data

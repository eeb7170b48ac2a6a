// Writing a whole file beside its old self and renaming it into place.
#include "maintenance/replace_file.h"

#include "data/failure.h"
#include "data/record_file.h"

namespace quarvel::maintenance {

void replace_file(shell::Session& s, const std::string& target, const std::string& scratch,
                  std::span<const std::uint8_t> bytes, std::size_t record_length) {
    try {
        {
            // Outside the file table: archive and recall sort with their own files open.
            data::RecordFile f(s.fs, scratch, record_length);
            f.truncate_records(0);  // a scratch left by an earlier failure
            if (!bytes.empty()) f.write(1, bytes);
            f.flush();
        }
        s.fs.rename(scratch, target);
    } catch (const data::Failure&) {
        try {
            if (s.fs.exists(scratch)) s.fs.remove(scratch);
        } catch (const data::Failure&) {
            // A leftover scratch file is harmless; the first failure is the one to report.
        }
        throw;
    }
}

}  // namespace quarvel::maintenance

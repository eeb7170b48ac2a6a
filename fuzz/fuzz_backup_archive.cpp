// Fuzz target: a backup archive read and checked against its MANIFEST as restore reads it,
// through the file-system seam. Whatever the bytes, the reader refuses them with a message or
// accepts them; it never crashes, leaks or holds a whole entry in memory.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "backups/backup_reader.h"
#include "data/failure.h"

namespace fs = std::filesystem;
using namespace quarvel;

namespace {

const std::string& archive_path() {
    static const std::string path =
        (fs::temp_directory_path() /
         ("quarvel-fuzz-backup-" + std::to_string(getpid()) + ".tar.gz"))
            .string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(archive_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto posix = data::make_posix_file_system();
    try {
        backups::verify_backup(*posix, archive_path());
    } catch (const backups::Error& e) {
        if (e.message.empty()) std::abort();  // a refusal always says why
    } catch (const data::Failure&) {
        std::abort();  // the reader turns every failure into a message
    }
    return 0;
}

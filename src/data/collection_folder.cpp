// New collections and the working folder.
#include "data/collection_folder.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "data/failure.h"
#include "data/record_file.h"

namespace quarvel::data {
namespace {

constexpr const char* scratch_name = "COINMSTR.NEW";

[[noreturn]] void fail_with(const std::error_code& ec, const std::string& path) {
    fail_with_errno(ec.category() == std::system_category() ? ec.value() : EIO, path);
}

}  // namespace

void make_folders(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) fail_with(ec, folder);
}

void create_collection(FileSystem& fs, const std::string& folder) {
    const std::string master = path_in(folder, master_name);
    if (fs.exists(master)) throw Failure{error::file_exists, EEXIST, master};
    const std::string scratch = path_in(folder, scratch_name);
    try {
        {
            RecordFile f(fs, scratch, description_size);
            f.truncate_records(0);
            write_description(f, 1, FileDescription::blank());
            f.flush();
        }
        fs.rename(scratch, master);
    } catch (const Failure&) {
        try {
            if (fs.exists(scratch)) fs.remove(scratch);
        } catch (const Failure&) {
            // The scratch file stays behind; the failure that matters is the first one.
        }
        throw;
    }
}

void enter_folder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    if (ec) fail_with(ec, folder);
}

std::string current_folder() {
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::string() : here.string();
}

}  // namespace quarvel::data

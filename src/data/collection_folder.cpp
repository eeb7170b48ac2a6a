// New collections and the working folder.
#include "data/collection_folder.h"

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>

#include "data/exit_status.h"
#include "data/failure.h"
#include "data/record_file.h"

namespace quarvel::data {
namespace {

[[noreturn]] void fail_with(const std::error_code& ec, const std::string& path) {
    // The library reports some errnos (ENOTDIR for a file on the way) in the generic category.
    const bool is_errno =
        ec.category() == std::system_category() || ec.category() == std::generic_category();
    fail_with_errno(is_errno ? ec.value() : EIO, path);
}

// Removes the folders `made`, the innermost first: a failure takes back what it made.
void take_back(FileSystem& fs, const std::vector<std::string>& made) noexcept {
    for (auto d = made.rbegin(); d != made.rend(); ++d) {
        try {
            fs.remove_folder(*d);
        } catch (const Error&) {
            // Another program's files in it: left as found.
        }
    }
}

std::string parent_of(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : folder.substr(0, slash);
}

}  // namespace

std::vector<std::string> make_missing_folders(FileSystem& fs, const std::string& folder) {
    std::vector<std::string> made;
    std::size_t from = 0;
    while (from < folder.size()) {
        std::size_t slash = folder.find('/', from == 0 && folder.front() == '/' ? 1 : from);
        if (slash == std::string::npos) slash = folder.size();
        const std::string prefix = folder.substr(0, slash);
        from = slash + 1;
        if (prefix.empty() || prefix == "/" || fs.folder_state(prefix) != FolderState::missing)
            continue;
        // Made first and asked after: another command making the same folder at the same
        // moment is no failure, and only a folder that still is not there is one.
        try {
            fs.create_folder(prefix);
        } catch (const Error&) {
            if (fs.folder_state(prefix) != FolderState::missing) continue;
            take_back(fs, made);
            if (fs.kind(prefix) != FileKind::missing)
                throw Error{error::path_not_found, ENOTDIR, prefix};
            throw;
        }
        made.push_back(prefix);
        // The new name lives in its parent: flushed, so a power cut after the files in it are
        // flushed cannot leave them in a folder that was never made.
        try {
            fs.flush_folder(parent_of(prefix));
        } catch (const Error&) {
            take_back(fs, made);
            throw;
        }
    }
    return made;
}

void refuse_cut_short_write(FileSystem& fs, const std::string& folder) {
    for (std::string_view left : std::initializer_list<std::string_view>{
             master_backup_name, master_scratch_name, coin_scratch_name,
             std::string_view(change_journal_name)}) {
        if (fs.kind(path_in(folder, left)) == FileKind::missing) continue;
        if (fs.exists(path_in(folder, master_file_name))) return;
        std::string why = folder + " holds " + std::string(left) + " but no COINMSTR";
        if (left == master_backup_name) {
            why += "; COINMSTR.BAK holds the last master file: rename it to COINMSTR";
        } else {
            why += ", left by a write that was cut short; see quarvel check";
        }
        Error refused{0, 0, {}, why + "; nothing was changed"};
        refused.exit_status = status::cant_create;
        throw refused;
    }
}

void create_collection(FileSystem& fs, const std::string& folder) {
    const std::string master = path_in(folder, master_file_name);
    if (fs.exists(master)) throw Error{error::file_exists, EEXIST, master};
    const std::string scratch = path_in(folder, master_scratch_name);
    try {
        {
            RecordFile f(fs, scratch, description_size);
            f.truncate_records(0);
            write_description(f, 1, FileDescription::blank());
            f.flush();
        }
        fs.rename(scratch, master);
        // Until the folder is flushed a power cut can take the new name away again.
        fs.flush_folder(folder);
    } catch (Error& f) {
        try {
            if (fs.exists(scratch)) fs.remove(scratch);
        } catch (const Error&) {
            // The scratch file stays behind; the failure that matters is the first one.
        }
        // The user named the folder; the scratch file is the program's business.
        if (f.path == scratch) f.path = folder.empty() ? std::string(".") : folder;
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

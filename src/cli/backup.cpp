// Backup reads every file through the data layer while it holds the lock, so the snapshot is
// consistent; restore checks the whole archive in memory before it writes its first byte.
#include "cli/backup.h"

#include <archive.h>
#include <archive_entry.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <system_error>

#include "cli/output.h"
#include "data/collection_folder.h"
#include "data/file_system.h"
#include "data/record_file.h"
#include "data/shared_library.h"

namespace quarvel::cli {
namespace {

constexpr const char* manifest_name = "MANIFEST";

// libarchive, opened the first time a backup or restore runs (data/shared_library.h).
struct Archive {
    decltype(&::archive_error_string) error_string;
    decltype(&::archive_write_new) write_new;
    decltype(&::archive_write_add_filter_gzip) write_add_filter_gzip;
    decltype(&::archive_write_set_format_pax_restricted) write_set_format_pax_restricted;
    decltype(&::archive_write_open_filename) write_open_filename;
    decltype(&::archive_write_free) write_free;
    decltype(&::archive_entry_new) entry_new;
    decltype(&::archive_entry_set_pathname) entry_set_pathname;
    decltype(&::archive_entry_set_size) entry_set_size;
    decltype(&::archive_entry_set_filetype) entry_set_filetype;
    decltype(&::archive_entry_set_perm) entry_set_perm;
    decltype(&::archive_entry_set_mtime) entry_set_mtime;
    decltype(&::archive_write_header) write_header;
    decltype(&::archive_write_data) write_data;
    decltype(&::archive_entry_free) entry_free;
    decltype(&::archive_write_close) write_close;
    decltype(&::archive_read_new) read_new;
    decltype(&::archive_read_support_filter_gzip) read_support_filter_gzip;
    decltype(&::archive_read_support_format_tar) read_support_format_tar;
    decltype(&::archive_read_open_filename) read_open_filename;
    decltype(&::archive_read_free) read_free;
    decltype(&::archive_read_next_header) read_next_header;
    decltype(&::archive_entry_pathname) entry_pathname;
    decltype(&::archive_read_data) read_data;
    decltype(&::archive_entry_filetype) entry_filetype;
};

const Archive& lib() {
    static const Archive loaded = [] {
        try {
            static const data::SharedLibrary so(QUARVEL_ARCHIVE_SONAME);
            Archive a{};
            const auto get = [&]<class F>(F*& slot, const char* name) {
                slot = reinterpret_cast<F*>(so.symbol(name));
            };
            get(a.error_string, "archive_error_string");
            get(a.write_new, "archive_write_new");
            get(a.write_add_filter_gzip, "archive_write_add_filter_gzip");
            get(a.write_set_format_pax_restricted, "archive_write_set_format_pax_restricted");
            get(a.write_open_filename, "archive_write_open_filename");
            get(a.write_free, "archive_write_free");
            get(a.entry_new, "archive_entry_new");
            get(a.entry_set_pathname, "archive_entry_set_pathname");
            get(a.entry_set_size, "archive_entry_set_size");
            get(a.entry_set_filetype, "archive_entry_set_filetype");
            get(a.entry_set_perm, "archive_entry_set_perm");
            get(a.entry_set_mtime, "archive_entry_set_mtime");
            get(a.write_header, "archive_write_header");
            get(a.write_data, "archive_write_data");
            get(a.entry_free, "archive_entry_free");
            get(a.write_close, "archive_write_close");
            get(a.read_new, "archive_read_new");
            get(a.read_support_filter_gzip, "archive_read_support_filter_gzip");
            get(a.read_support_format_tar, "archive_read_support_format_tar");
            get(a.read_open_filename, "archive_read_open_filename");
            get(a.read_free, "archive_read_free");
            get(a.read_next_header, "archive_read_next_header");
            get(a.entry_pathname, "archive_entry_pathname");
            get(a.read_data, "archive_read_data");
            get(a.entry_filetype, "archive_entry_filetype");
            return a;
        } catch (const data::LibraryMissing& e) {
            throw CommandError{status::io_error, std::string("the tar.gz library: ") + e.what()};
        }
    }();
    return loaded;
}

struct Entry {
    std::string name;  // "COINMSTR", "000001A1", "A/COINMSTR.NDX"
    std::string bytes;
};

std::string file_bytes(const Job& ctx, const std::string& path) {
    data::RecordFile f(ctx.fs, path, 1, data::Access::read_only);
    const std::vector<std::uint8_t> b = f.read_block(1, static_cast<int>(f.length()));
    return std::string(b.begin(), b.end());
}

// The regular files with plain names in a drive folder; symbolic links are left out.
std::vector<Entry> drive_files(const Job& ctx, const std::string& folder,
                               const std::string& label) {
    std::vector<Entry> out;
    if (ctx.fs.kind(folder) != data::FileKind::directory) return out;
    std::vector<std::string> names;
    for (const std::string& n : ctx.fs.list_folder(folder)) {
        if (data::is_plain_name(n) &&
            ctx.fs.kind(data::path_in(folder, n)) == data::FileKind::regular) {
            names.push_back(n);
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        out.push_back({label + "/" + n, file_bytes(ctx, data::path_in(folder, n))});
    return out;
}

std::string manifest(const std::vector<Entry>& entries) {
    std::ostringstream m;
    for (const Entry& e : entries)
        m << sha256_hex(e.bytes) << "  " << e.bytes.size() << "  " << e.name << '\n';
    return m.str();
}

[[noreturn]] void archive_failure(archive* a, const std::string& what) {
    const Archive& ar = lib();
    throw CommandError{status::io_error,
                       what + ": " + (ar.error_string(a) ? ar.error_string(a) : "failed")};
}

void write_archive(const std::string& path, const std::vector<Entry>& entries, std::time_t now) {
    const Archive& ar = lib();
    archive* a = ar.write_new();
    ar.write_add_filter_gzip(a);
    ar.write_set_format_pax_restricted(a);
    if (ar.write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
        const std::string why = ar.error_string(a) ? ar.error_string(a) : "failed";
        ar.write_free(a);
        throw CommandError{status::io_error, "cannot write " + path + ": " + why};
    }
    try {
        for (const Entry& e : entries) {
            archive_entry* entry = ar.entry_new();
            ar.entry_set_pathname(entry, e.name.c_str());
            ar.entry_set_size(entry, static_cast<la_int64_t>(e.bytes.size()));
            ar.entry_set_filetype(entry, AE_IFREG);
            ar.entry_set_perm(entry, 0644);
            ar.entry_set_mtime(entry, now, 0);
            const bool ok = ar.write_header(a, entry) == ARCHIVE_OK &&
                            (e.bytes.empty() || ar.write_data(a, e.bytes.data(), e.bytes.size()) ==
                                                    static_cast<la_ssize_t>(e.bytes.size()));
            ar.entry_free(entry);
            if (!ok) archive_failure(a, "cannot write " + path);
        }
        if (ar.write_close(a) != ARCHIVE_OK) archive_failure(a, "cannot write " + path);
    } catch (...) {
        ar.write_free(a);
        throw;
    }
    ar.write_free(a);
}

std::string drive_folder(const Job& ctx, const std::string& folder) {
    if (!folder.empty() && folder.front() == '/') return folder;
    return data::path_in(ctx.data_dir, folder);
}

}  // namespace

std::string sha256_hex(const std::string& bytes) {
    sha256_ctx c;
    sha256_init(&c);
    sha256_update(&c, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&c, SHA256_DIGEST_SIZE, digest);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : digest) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

std::string default_backup_name(std::time_t now) {
    const std::tm* local = std::localtime(&now);
    char buf[64];
    std::strftime(buf, sizeof buf, "quarvel-backup-%Y%m%d-%H%M%S.tar.gz", local);
    return buf;
}

namespace {

// Writes the backup to `path`; takes the collection lock unless the caller holds it.
std::size_t write_backup(const Job& ctx, const BackupOptions& o, const std::string& path,
                         std::time_t now, bool take_lock) {
    std::error_code exists_ec;
    // An earlier backup may be the only good copy left: never written over.
    if (std::filesystem::symlink_status(path, exists_ec).type() !=
        std::filesystem::file_type::not_found) {
        throw CommandError{status::cant_create,
                           path + " exists; a backup never replaces another file"};
    }
    std::vector<Entry> entries;
    {
        std::unique_ptr<data::DirectoryLock> lock;
        if (take_lock) lock = lock_collection(ctx);
        const std::vector<data::FileDescription> master = read_master(ctx);
        entries.push_back({"COINMSTR", file_bytes(ctx, data::path_in(ctx.data_dir, "COINMSTR"))});
        std::vector<std::string> seen;
        for (const data::FileDescription& d : master) {
            if (d.names_no_file()) continue;
            const std::string name = d.file_name.trimmed();
            if (!data::is_plain_name(name) ||
                std::find(seen.begin(), seen.end(), name) != seen.end())
                continue;
            seen.push_back(name);
            const std::string p = data::path_in(ctx.data_dir, name);
            if (ctx.fs.kind(p) == data::FileKind::regular)
                entries.push_back({name, file_bytes(ctx, p)});
        }
        for (auto [folder, label] : {std::pair{o.drive_a, "A"}, std::pair{o.drive_b, "B"}}) {
            for (Entry& e : drive_files(ctx, drive_folder(ctx, folder), label))
                entries.push_back(std::move(e));
        }
    }
    std::vector<Entry> all;
    all.push_back({manifest_name, manifest(entries)});
    for (Entry& e : entries) all.push_back(std::move(e));
    const std::string partial = partial_name(path);
    std::error_code ec;
    try {
        write_archive(partial, all, now);
        put_in_place(ctx, partial, path);
    } catch (...) {
        std::filesystem::remove(partial, ec);
        throw;
    }
    return all.size() - 1;
}

}  // namespace

int run_backup(const Job& ctx, const BackupOptions& o) {
    return run_command(ctx, "backup", [&] {
        const std::time_t now = std::time(nullptr);
        const std::string path = o.output.empty() ? default_backup_name(now) : o.output;
        const std::size_t count = write_backup(ctx, o, path, now, true);
        ctx.out << path << ": " << count << " files\n";
        return status::ok;
    });
}

namespace {

// A name restore may write: the master file, a plain coin-file name, or a plain name inside
// the A or B drive folder.
bool safe_entry_name(const std::string& name) {
    if (name == data::master_file_name) return true;
    if (name.size() > 2 && (name[0] == 'A' || name[0] == 'B') && name[1] == '/') {
        return data::is_plain_name(std::string_view(name).substr(2));
    }
    return data::is_plain_name(name);
}

std::map<std::string, std::string> read_archive(const std::string& path) {
    const Archive& ar = lib();
    archive* a = ar.read_new();
    ar.read_support_filter_gzip(a);
    ar.read_support_format_tar(a);
    if (ar.read_open_filename(a, path.c_str(), 1 << 16) != ARCHIVE_OK) {
        const std::string why = ar.error_string(a) ? ar.error_string(a) : "failed";
        ar.read_free(a);
        throw CommandError{status::io_error, "cannot read " + path + ": " + why};
    }
    std::map<std::string, std::string> files;
    try {
        archive_entry* entry = nullptr;
        int r = 0;
        while ((r = ar.read_next_header(a, &entry)) == ARCHIVE_OK) {
            const char* raw = ar.entry_pathname(entry);
            const std::string name = raw ? raw : "";
            if (ar.entry_filetype(entry) != AE_IFREG || !safe_entry_name(name)) {
                throw CommandError{status::data_error,
                                   path + ": refused entry \"" + name +
                                       "\": only plain files of a collection are restored"};
            }
            if (files.count(name))
                throw CommandError{status::data_error, path + ": \"" + name + "\" is in it twice"};
            std::string bytes;
            char buf[1 << 16];
            la_ssize_t n = 0;
            while ((n = ar.read_data(a, buf, sizeof buf)) > 0)
                bytes.append(buf, static_cast<std::size_t>(n));
            if (n < 0) archive_failure(a, "cannot read " + path);
            files[name] = std::move(bytes);
        }
        if (r != ARCHIVE_EOF) archive_failure(a, "cannot read " + path);
    } catch (...) {
        ar.read_free(a);
        throw;
    }
    ar.read_free(a);
    return files;
}

// Every file the manifest names, with its length and sum, and nothing else.
void check_manifest(const std::string& path, const std::map<std::string, std::string>& files) {
    auto bad = [&](const std::string& why) {
        throw CommandError{status::data_error, path + ": " + why + "; nothing restored"};
    };
    auto m = files.find(manifest_name);
    if (m == files.end()) bad("no MANIFEST");
    std::istringstream lines(m->second);
    std::string line;
    std::size_t listed = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string sum, name;
        std::size_t length = 0;
        if (!(fields >> sum >> length >> name)) bad("a MANIFEST line that cannot be read");
        auto f = files.find(name);
        if (f == files.end() || name == manifest_name)
            bad(name + " is in the MANIFEST but not in the archive");
        if (f->second.size() != length) bad(name + " does not have the length the MANIFEST gives");
        if (sha256_hex(f->second) != sum) bad(name + " does not match its SHA-256 sum");
        ++listed;
    }
    if (listed + 1 != files.size()) bad("it holds files the MANIFEST does not list");
    if (!files.count("COINMSTR")) bad("no COINMSTR");
}

}  // namespace

std::size_t write_verified_backup(const Job& ctx, const BackupOptions& o, const std::string& path) {
    const std::size_t written = write_backup(ctx, o, path, std::time(nullptr), false);
    std::string fault;
    try {
        if (verify_backup(path) != written) fault = "it holds another number of files";
    } catch (const CommandError& e) {
        fault = e.message;
    }
    if (fault.empty()) return written;
    // A backup that does not read back as written would be trusted at the worst moment.
    try {
        ctx.fs.remove(path);
    } catch (const data::Failure&) {
        // The fault reported is the one that matters; the file stays, named in the message.
    }
    throw CommandError{status::io_error, path + ": read back after writing, " + fault};
}

std::size_t verify_backup(const std::string& path) {
    const std::map<std::string, std::string> files = read_archive(path);
    try {
        check_manifest(path, files);
    } catch (CommandError& e) {
        // The manifest check speaks for restore; a backup that is only read says less.
        const std::string restore_note = "; nothing restored";
        if (e.message.ends_with(restore_note))
            e.message.resize(e.message.size() - restore_note.size());
        throw;
    }
    return files.size() - 1;
}

int run_restore(const Job& ctx, const RestoreOptions& o) {
    return run_command(ctx, "restore", [&] {
        const std::map<std::string, std::string> files = read_archive(o.archive);
        check_manifest(o.archive, files);
        const std::filesystem::path dir(ctx.data_dir);
        std::error_code ec;
        const bool existed = std::filesystem::exists(dir, ec);
        if (existed &&
            (!std::filesystem::is_directory(dir, ec) || !std::filesystem::is_empty(dir, ec))) {
            throw CommandError{
                status::cant_create,
                ctx.data_dir + " is not empty; restore writes only into an empty or new folder"};
        }
        if (!existed && !std::filesystem::create_directories(dir, ec)) {
            throw CommandError{status::io_error,
                               "cannot make " + ctx.data_dir + ": " + ec.message()};
        }
        try {
            const auto lock = lock_collection(ctx);
            auto restore_file = [&](const std::string& name, const std::string& bytes) {
                data::RecordFile f(ctx.fs, data::path_in(ctx.data_dir, name), 1);
                if (!bytes.empty())
                    f.write(1, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size()));
                f.flush();
            };
            std::vector<std::string> folders;
            for (const auto& [name, bytes] : files) {
                if (name == manifest_name || name == data::master_file_name) continue;
                if (name[1] == '/') {
                    const std::string folder = data::path_in(ctx.data_dir, name.substr(0, 1));
                    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
                        data::make_folders(folder);
                        folders.push_back(folder);
                    }
                }
                restore_file(name, bytes);
            }
            // The master file last, so a folder cut short by a crash is no collection yet.
            for (const std::string& folder : folders) ctx.fs.flush_folder(folder);
            ctx.fs.flush_folder(ctx.data_dir);
            restore_file(std::string(data::master_file_name),
                         files.at(std::string(data::master_file_name)));
            ctx.fs.flush_folder(ctx.data_dir);
        } catch (...) {
            // Leave the folder as it was found: missing or empty.
            if (existed) {
                for (const auto& e : std::filesystem::directory_iterator(dir, ec))
                    std::filesystem::remove_all(e.path(), ec);
            } else {
                std::filesystem::remove_all(dir, ec);
            }
            throw;
        }
        ctx.out << "restored " << files.size() - 1 << " files into " << ctx.data_dir << '\n';
        return status::ok;
    });
}

}  // namespace quarvel::cli

// The call log and the power-cut simulation of the file-system seam.
#include "support/power_cut.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quarvel::testing {

// As in the other logged calls, the inner call goes first, so one that throws leaves no trace.
// Opening adds no log entry; it only ties the handle to its path and marks it clean.
int CallLog::open(const std::string& p) {
    const int h = ForwardingFileSystem::open(p);
    names_[h] = p;
    dirty_[h] = false;
    return h;
}

int CallLog::open_read(const std::string& p) {
    const int h = ForwardingFileSystem::open_read(p);
    names_[h] = p;
    dirty_[h] = false;
    return h;
}

int CallLog::create_new(const std::string& p) {
    const int h = ForwardingFileSystem::create_new(p);
    calls.push_back("create " + p);
    names_[h] = p;
    dirty_[h] = false;
    return h;
}

void CallLog::write_at(int h, std::uint64_t off, const void* buf, std::size_t n) {
    ForwardingFileSystem::write_at(h, off, buf, n);
    // Only the step from clean to dirty is logged. Three writes and a flush give one "write" and
    // one "flush" entry; a write after that flush is logged again.
    if (!dirty_[h]) calls.push_back("write " + names_[h]);
    dirty_[h] = true;
}

// Shares the dirty flag with write_at and is logged as "write", so a truncate after an unflushed
// write adds no entry.
void CallLog::truncate(int h, std::uint64_t len) {
    ForwardingFileSystem::truncate(h, len);
    if (!dirty_[h]) calls.push_back("write " + names_[h]);
    dirty_[h] = true;
}

void CallLog::flush(int h) {
    ForwardingFileSystem::flush(h);
    calls.push_back("flush " + names_[h]);
    dirty_[h] = false;
}

void CallLog::flush_folder(const std::string& p) {
    ForwardingFileSystem::flush_folder(p);
    calls.push_back("flush-folder " + (p.empty() ? std::string(".") : p));
}

// The handle is forgotten before the inner close, so a number that is handed out again starts with
// no old name or flag.
void CallLog::close(int h) noexcept {
    names_.erase(h);
    dirty_.erase(h);
    ForwardingFileSystem::close(h);
}

void CallLog::close_checked(int h) {
    names_.erase(h);
    dirty_.erase(h);
    ForwardingFileSystem::close_checked(h);
}

void CallLog::rename(const std::string& from, const std::string& to) {
    ForwardingFileSystem::rename(from, to);
    calls.push_back("rename " + from + " " + to);
}

void CallLog::link(const std::string& existing, const std::string& new_name) {
    ForwardingFileSystem::link(existing, new_name);
    calls.push_back("link " + existing + " " + new_name);
}

void CallLog::remove(const std::string& p) {
    ForwardingFileSystem::remove(p);
    calls.push_back("remove " + p);
}

// Comparing two positions shows which call came first. Check for -1 as well, since an absent call
// would otherwise seem to precede the others.
long CallLog::find(const std::string& call) const {
    auto it = std::find(calls.begin(), calls.end(), call);
    return it == calls.end() ? -1 : static_cast<long>(it - calls.begin());
}

namespace {

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path real(const std::string& folder) {
    return folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
}

}  // namespace

// What is on disk at construction counts as already durable, so fixtures must be written before
// this. Folder strings are the map keys and must be spelled the way data::folder_of returns them.
// Inode numbers start at 1, as 0 stands for no known file.
PowerCutFileSystem::PowerCutFileSystem(data::FileSystem& inner, std::vector<std::string> folders)
    : ForwardingFileSystem(inner), watched_(std::move(folders)) {
    for (const auto& f : watched_) {
        Folder& folder = folders_[f];
        if (!std::filesystem::is_directory(real(f))) continue;
        for (const auto& e : std::filesystem::directory_iterator(real(f))) {
            // is_regular_file follows links, so symbolic links need their own test to be left out.
            if (!e.is_regular_file() || e.is_symlink()) continue;
            const int id = next_inode_++;
            inodes_[id].durable = read_file(e.path());
            const std::string name = e.path().filename().string();
            folder.durable[name] = id;
            folder.current[name] = id;
        }
    }
}

void PowerCutFileSystem::change() {
    // The count rises before the comparison, so a cut at 3 lets two change calls through and
    // throws in the third. Since the count is then at least 1, a setting of 0 never matches.
    if (++changes_ == cut_at_) throw PowerCut{};
}

PowerCutFileSystem::Folder& PowerCutFileSystem::folder(const std::string& path) {
    return folders_[data::folder_of(path)];
}

std::string PowerCutFileSystem::base(const std::string& path) const {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Called after the inner open has succeeded. A new name gets an inode with no durable bytes and a
// pending link in its folder: the file's contents and its name have to be flushed separately to
// survive.
int PowerCutFileSystem::inode_for_open(const std::string& path, bool create) {
    Folder& f = folder(path);
    auto it = f.current.find(base(path));
    if (it != f.current.end()) return it->second;
    if (!create) return 0;
    const int id = next_inode_++;
    inodes_[id];
    f.current[base(path)] = id;
    f.pending.push_back({FolderOp::link, base(path), "", id});
    return id;
}

int PowerCutFileSystem::open(const std::string& p) {
    // Decided before the open, because afterwards the name would be known. Opening a file that
    // already exists changes nothing on disk and is not a cut point.
    const bool creates = folder(p).current.count(base(p)) == 0;
    if (creates) change();
    const int h = ForwardingFileSystem::open(p);
    handles_[h] = inode_for_open(p, true);
    return h;
}

int PowerCutFileSystem::open_read(const std::string& p) {
    const int h = ForwardingFileSystem::open_read(p);
    handles_[h] = inode_for_open(p, false);
    return h;
}

int PowerCutFileSystem::create_new(const std::string& p) {
    change();
    const int h = ForwardingFileSystem::create_new(p);
    handles_[h] = inode_for_open(p, true);
    return h;
}

void PowerCutFileSystem::write_at(int h, std::uint64_t off, const void* buf, std::size_t n) {
    // The cut comes before both the real write and the record of it, so disk and model agree on
    // what was done when PowerCut is thrown.
    change();
    ForwardingFileSystem::write_at(h, off, buf, n);
    // The write is filed under the inode, not the name, so it stays with the file through a
    // rename. The bytes are copied, as the caller's buffer may be reused.
    inodes_[handles_[h]].pending.push_back(
        {false, off, std::string(static_cast<const char*>(buf), n)});
}

void PowerCutFileSystem::truncate(int h, std::uint64_t len) {
    change();
    ForwardingFileSystem::truncate(h, len);
    inodes_[handles_[h]].pending.push_back({true, len, {}});
}

namespace {

// Writing past the end fills the gap with zeros: 2 bytes at offset 6 of a 4-byte file make 8
// bytes, with bytes 4 and 5 zero.
void apply(std::string& bytes, const std::string& data, std::uint64_t offset) {
    if (bytes.size() < offset + data.size()) bytes.resize(offset + data.size(), '\0');
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

// Makes the contents durable but not the name: a new file that was flushed still vanishes in a
// loss that drops folder changes, unless flush_folder ran too.
void PowerCutFileSystem::flush(int h) {
    change();
    ForwardingFileSystem::flush(h);
    Inode& n = inodes_[handles_[h]];
    for (const Change& c : n.pending) {
        if (c.truncate) {
            n.durable.resize(c.offset, '\0');
        } else {
            apply(n.durable, c.bytes, c.offset);
        }
    }
    n.pending.clear();
    // The bytes on disk, which also hold what a library wrote past the seam.
    std::string on_disk(ForwardingFileSystem::length(h), '\0');
    // Trims the buffer to what was really read, so a short read leaves no zero tail in the durable
    // copy.
    on_disk.resize(ForwardingFileSystem::read_at(h, 0, on_disk.data(), on_disk.size()));
    n.durable = std::move(on_disk);
}

// Makes the names durable but not the contents: a new file whose folder was flushed, but which was
// not flushed itself, can come back empty.
void PowerCutFileSystem::flush_folder(const std::string& p) {
    change();
    ForwardingFileSystem::flush_folder(p);
    Folder& f = folders_[p];
    f.durable = f.current;
    f.pending.clear();
}

// Only the handle is dropped. Unflushed writes stay pending on the inode, because closing a file
// does not make it durable.
void PowerCutFileSystem::close(int h) noexcept {
    handles_.erase(h);
    ForwardingFileSystem::close(h);
}

void PowerCutFileSystem::close_checked(int h) {
    handles_.erase(h);
    ForwardingFileSystem::close_checked(h);
}

// Both names are entered in the folder of `from`, so the rename must stay inside one folder. An
// existing target entry is replaced by the moved inode, and writes still pending on that inode
// move with it.
void PowerCutFileSystem::rename(const std::string& from, const std::string& to) {
    change();
    ForwardingFileSystem::rename(from, to);
    Folder& f = folder(from);
    const int id = f.current.at(base(from));
    f.current.erase(base(from));
    f.current[base(to)] = id;
    // One step: a journalled folder never shows both names gone.
    f.pending.push_back({FolderOp::rename, base(from), base(to), id});
}

void PowerCutFileSystem::link(const std::string& existing, const std::string& new_name) {
    change();
    ForwardingFileSystem::link(existing, new_name);
    Folder& f = folder(new_name);
    // The new name shares the inode, so later writes through either name reach both. `at` throws
    // if the existing name is not known in the new name's folder.
    const int id = f.current.at(base(existing));
    f.current[base(new_name)] = id;
    f.pending.push_back({FolderOp::link, base(new_name), "", id});
}

// The inode itself is kept: if the removal is lost in the cut, the durable entry still points to
// it and its bytes can be restored.
void PowerCutFileSystem::remove(const std::string& p) {
    change();
    ForwardingFileSystem::remove(p);
    Folder& f = folder(p);
    f.current.erase(base(p));
    f.pending.push_back({FolderOp::unlink, base(p), "", 0});
}

// Builds each folder from its durable state plus the share of pending work that the loss keeps.
// The recorded state is only read, not changed. Open handles should be closed first, since the
// files beneath them are deleted and written anew.
void PowerCutFileSystem::restore(Loss loss) {
    const bool folders_kept = loss == Loss::keep_folders || loss == Loss::nothing;
    const bool data_kept = loss == Loss::keep_data || loss == Loss::nothing;
    auto content = [&](const Inode& n) {
        std::string bytes = n.durable;
        std::size_t kept = data_kept ? n.pending.size() : 0;
        // With five pending changes `kept` is 2: changes 0 and 1 apply in full and change 2 is
        // torn. With a single one it is 0, so that write itself is torn.
        if (loss == Loss::torn) kept = n.pending.size() / 2;
        // The bound includes index `kept`, because that is the change the tearing below works on;
        // for the other losses the loop just stops there.
        for (std::size_t i = 0; i < n.pending.size() && i <= kept; ++i) {
            const Change& c = n.pending[i];
            if (i == kept) {
                // The write the power cut tore: a prefix of it reached the disk.
                if (loss == Loss::torn && !c.truncate)
                    apply(bytes, c.bytes.substr(0, c.bytes.size() / 2), c.offset);
                break;
            }
            if (c.truncate) {
                bytes.resize(c.offset, '\0');
            } else {
                apply(bytes, c.bytes, c.offset);
            }
        }
        return bytes;
    };
    for (const auto& name : watched_) {
        Folder& f = folders_[name];
        std::map<std::string, int> entries = f.durable;
        std::size_t ops = folders_kept ? f.pending.size() : 0;
        // Folder changes are kept or lost whole: of three pending, the first applies and the other
        // two are gone.
        if (loss == Loss::torn) ops = f.pending.size() / 2;
        for (std::size_t i = 0; i < ops; ++i) {
            const FolderOp& op = f.pending[i];
            switch (op.kind) {
                case FolderOp::link:
                    entries[op.name] = op.inode;
                    break;
                case FolderOp::unlink:
                    entries.erase(op.name);
                    break;
                case FolderOp::rename:
                    entries.erase(op.name);
                    entries[op.to] = op.inode;
                    break;
            }
        }
        if (!std::filesystem::is_directory(real(name))) continue;
        // Paths are collected first because deleting entries while a directory iterator is running
        // leaves it unspecified what the iterator still returns.
        std::vector<std::filesystem::path> gone;
        for (const auto& e : std::filesystem::directory_iterator(real(name))) {
            if (e.is_regular_file() || e.is_symlink()) gone.push_back(e.path());
        }
        for (const auto& p : gone) std::filesystem::remove(p);
        // Two names for one inode come back as separate files with equal bytes, not as a hard
        // link.
        for (const auto& [file, id] : entries) {
            std::ofstream out(real(name) / file, std::ios::binary | std::ios::trunc);
            const std::string bytes = content(inodes_[id]);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }
}

}  // namespace quarvel::testing

// Writing a whole file beside its old self and renaming it into place.
#include "data/replace_file.h"

#include <cerrno>
#include <random>

#include "data/failure.h"

namespace quarvel::data {
namespace {

void flush_then_close(FileSystem& fs, int h) {
    try {
        fs.flush(h);
    } catch (...) {
        fs.close(h);
        throw;
    }
    fs.close(h);
}

}  // namespace

void replace_file(FileSystem& fs, const std::string& target, const std::string& scratch,
                  std::span<const std::uint8_t> bytes, const std::function<void()>& after_rename) {
    bool created = false;
    try {
        if (fs.kind(scratch) != FileKind::missing) fs.remove(scratch);  // an earlier failure's
        const int h = fs.create_new(scratch);
        created = true;
        try {
            if (!bytes.empty()) fs.write_at(h, 0, bytes.data(), bytes.size());
        } catch (...) {
            fs.close(h);
            throw;
        }
        flush_then_close(fs, h);
        fs.rename(scratch, target);
        created = false;
        if (after_rename) after_rename();
        fs.flush_folder(folder_of(target));
    } catch (Error& f) {
        // Messages name the file being replaced, never the scratch file standing in for it.
        if (f.path == scratch) f.path = target;
        if (created) {
            try {
                fs.remove(scratch);
            } catch (const Error&) {
                // A leftover scratch file is harmless and removed at the next start; the
                // first failure is the one to report.
            }
        }
        throw;
    }
}

void put_scratch_in_place(FileSystem& fs, const std::string& scratch, const std::string& target) {
    try {
        flush_then_close(fs, fs.open_read(scratch));
        fs.rename(scratch, target);
        fs.flush_folder(folder_of(target));
    } catch (Error& f) {
        if (f.path == scratch) f.path = target;
        throw;
    }
}

bool no_second_names(const Error& f) {
    return f.errno_value == EPERM || f.errno_value == EOPNOTSUPP || f.errno_value == EXDEV ||
           f.errno_value == EMLINK || f.errno_value == ENOSYS;
}

void put_scratch_at_new_name(FileSystem& fs, const std::string& scratch,
                             const std::string& target) {
    bool named = false;
    try {
        flush_then_close(fs, fs.open_read(scratch));
        try {
            fs.link(scratch, target);
            named = true;
            fs.remove(scratch);
        } catch (const Error& f) {
            if (named || !no_second_names(f)) throw;
            if (fs.kind(target) != FileKind::missing) fail_with_errno(EEXIST, target);
            fs.rename(scratch, target);
            named = true;
        }
        fs.flush_folder(folder_of(target));
    } catch (Error& f) {
        // Named but the folder not flushed: the name may not survive a power cut, and a
        // failure leaves no file under it.
        if (named) fs.remove(target);
        if (f.path == scratch) f.path = target;
        throw;
    }
}

void remove_durably(FileSystem& fs, const std::string& path) {
    fs.remove(path);
    fs.flush_folder(folder_of(path));
}

std::string fresh_scratch_name(const std::string& path) {
    // Drawn afresh from the system each time: a generator seeded once would hand a forked
    // process (and so a second command started the same way) the same names.
    std::random_device random;
    constexpr std::size_t longest_base = 200;  // the suffix still fits a 255-byte name
    std::string base = name_of(path);
    if (base.size() > longest_base) base.resize(longest_base);
    constexpr const char* digits = "0123456789abcdef";
    std::string tag;
    std::uint64_t bits = (std::uint64_t{random()} << 32) | random();
    for (int i = 0; i < 12; ++i, bits >>= 4) tag.push_back(digits[bits & 15]);
    return path_in(folder_of(path), base + "." + tag + ".partial");
}

}  // namespace quarvel::data

/*
 * Makes a folder refuse writes while an object lives, and reads a folder tree into a map of
 * relative path to bytes. The constructor first tries a read-only bind mount and otherwise takes
 * the write permissions away; `made` tells whether either worked and must be checked before
 * relying on it. The destructor undoes both.
 */
#include "support/read_only_folder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace quarvel::testing {

namespace fs = std::filesystem;

ReadOnlyFolder::ReadOnlyFolder(fs::path d) : dir_(std::move(d)) {
    const std::string q = "'" + dir_.string() + "'";
    if (std::system(("mount --bind " + q + " " + q + " 2>/dev/null").c_str()) == 0) {
        mounted_ = true;
        // If this second step fails, the plain mount stays and the permission bits are tried on
        // top; `mounted_` still makes the destructor unmount it.
        made = std::system(("mount -o remount,ro,bind " + q + " 2>/dev/null").c_str()) == 0;
        // The current folder must be the read-only mount, not the folder beneath it.
        fs::current_path(dir_);
        if (made) return;
    }
    set_writable(false);
    const fs::path probe = dir_ / "probe";
    // Permission bits do not stop root, so only an attempt to create a file shows whether the
    // folder really refuses writes.
    made = !std::ofstream(probe).is_open();
    if (!made) {
        fs::remove(probe);
        set_writable(true);
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (mounted_) {
        // Lazily: files may still be open there and the folder is the current one.
        (void)std::system(("umount -l '" + dir_.string() + "'").c_str());
        std::error_code ec;
        // The process still stands in the detached mount; entering the path again moves it to the
        // real folder.
        fs::current_path(dir_, ec);
    }
    // Comes after the unmount, because permissions cannot be changed through a read-only mount.
    set_writable(true);
}

void ReadOnlyFolder::set_writable(bool on) {
    const auto how = on ? fs::perm_options::add : fs::perm_options::remove;
    const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    std::error_code ec;
    fs::permissions(dir_, write, how, ec);
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) {
        fs::permissions(e.path(), write, how, ec);
    }
}

std::map<std::string, std::string> folder_contents(const fs::path& d) {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(d)) {
        // Only regular files are listed, so an added or removed empty folder does not show in the
        // map.
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        all[fs::relative(e.path(), d).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

}  // namespace quarvel::testing

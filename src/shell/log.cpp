// The run's log, appended through the file-system seam.
#include "shell/log.h"

#include <new>
#include <utility>

namespace quarvel::shell {
namespace {

// A field stays on its line and between its tabs: control bytes and the backslash are
// written as \xHH and \\.
void append_field(std::string& out, std::string_view field) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 32 || byte == 127) {
            out += "\\x";
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 15]);
        } else {
            out.push_back(c);
        }
    }
}

}  // namespace

Log::Log(data::FileSystem& fs, const console::Clock& clock, std::string path, std::string dir)
    : fs_(&fs), clock_(&clock), path_(std::move(path)), dir_(std::move(dir)) {
    if (path_.empty()) return;
    try {
        // Every missing folder on the way is made private, as the state folders are meant.
        std::string folder = data::folder_of(path_);
        for (std::size_t at = 1; at <= folder.size(); ++at) {
            if (at != folder.size() && folder[at] != '/') continue;
            const std::string part = folder.substr(0, at);
            if (fs_->kind(part) == data::FileKind::missing) fs_->make_folder(part, 0700);
        }
        open_file();
    } catch (...) {
        close_file();
    }
}

Log::~Log() {
    close_file();
}

void Log::open_file() {
    data::FileSystem::AppendOptions options;
    options.mode = 0600;
    // A log another user could read through their folder or change is no log of ours.
    options.own_only = true;
    handle_ = fs_->open_append(path_, options);
}

void Log::close_file() noexcept {
    if (handle_ >= 0) fs_->close(handle_);
    handle_ = -1;
}

void Log::event(std::string_view function, std::string_view text) noexcept {
    try {
        std::string rest;
        append_field(rest, text);
        write(function, rest);
    } catch (...) {
        // Out of memory for a log line: the line is lost, nothing else.
    }
}

void Log::error(std::string_view function, int number, std::string_view path,
                std::string_view reason) noexcept {
    try {
        std::string rest = "error shown\terror " + std::to_string(number) + "\t";
        append_field(rest, path.empty() ? "-" : path);
        rest.push_back('\t');
        append_field(rest, reason);
        write(function, rest);
    } catch (...) {
        // As for an event.
    }
}

void Log::write(std::string_view function, std::string_view rest) noexcept {
    if (handle_ < 0) return;
    try {
        std::string line = console::iso_time_text(clock_->now());
        line.push_back('\t');
        append_field(line, dir_.empty() ? "-" : dir_);
        line.push_back('\t');
        append_field(line, function.empty() ? "-" : function);
        line.push_back('\t');
        line.append(rest);
        line.push_back('\n');
        if (fs_->length(handle_) + line.size() > rotate_at) {
            // Another program on the same log may have rotated it already, leaving this one
            // writing to what is now NAME.1: renaming the fresh log over that would lose the
            // megabyte before. Only the file still at the path is rotated; else the path is
            // opened again, and rotated only when that file is full too.
            if (fs_->identity(path_) != fs_->open_identity(handle_)) {
                close_file();
                open_file();
            }
            if (fs_->length(handle_) + line.size() > rotate_at) {
                close_file();
                fs_->rename(path_, path_ + ".1");
                open_file();
            }
        }
        fs_->append(handle_, line.data(), line.size());
    } catch (...) {
        // A full disk or a log taken away: the program goes on without it.
        close_file();
    }
}

std::string log_path(const char* xdg_state_home, const char* home) {
    if (xdg_state_home != nullptr && xdg_state_home[0] == '/')
        return std::string(xdg_state_home) + "/quarvel/quarvel.log";
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/state/quarvel/quarvel.log";
    return {};
}

}  // namespace quarvel::shell

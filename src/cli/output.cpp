// Results to stdout or to a file that appears only when whole.
#include "cli/output.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "data/failure.h"

namespace quarvel::cli {

std::string partial_name(const std::string& path) {
    return path + ".partial";
}

void put_in_place(const Job& ctx, const std::string& partial, const std::string& path) {
    try {
        const int h = ctx.fs.open_read(partial);
        try {
            ctx.fs.flush(h);
        } catch (...) {
            ctx.fs.close(h);
            throw;
        }
        ctx.fs.close(h);
        ctx.fs.rename(partial, path);
        ctx.fs.flush_folder(std::filesystem::path(path).parent_path().string());
    } catch (const data::Failure& f) {
        throw CommandError{status::io_error,
                           "cannot write " + path + ": " + failure_text(f.number)};
    }
}

Output::Output(const Job& ctx, const std::string& path) : ctx_(ctx), path_(path) {
    if (path_.empty()) return;
    partial_ = partial_name(path_);
    file_.emplace(partial_, std::ios::binary | std::ios::trunc);
    if (!*file_) {
        throw CommandError{status::io_error,
                           "cannot write " + partial_ + ": " + std::strerror(errno)};
    }
}

Output::~Output() {
    if (file_ && !finished_) {
        file_->close();
        std::error_code ec;
        std::filesystem::remove(partial_, ec);
    }
}

void Output::finish() {
    if (!file_) {
        ctx_.out.flush();
        if (!ctx_.out) throw CommandError{status::io_error, "cannot write the output"};
        return;
    }
    file_->flush();
    const bool good = static_cast<bool>(*file_);
    file_->close();
    if (!good || file_->fail()) throw CommandError{status::io_error, "cannot write " + path_};
    put_in_place(ctx_, partial_, path_);
    finished_ = true;
}

}  // namespace quarvel::cli

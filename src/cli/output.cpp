// Results to stdout or to a file that appears only when whole.
#include "cli/output.h"

#include <filesystem>
#include <system_error>

namespace quarvel::cli {

std::string partial_name(const std::string& path) {
    return path + ".partial";
}

Output::Output(const Job& ctx, const std::string& path) : ctx_(ctx), path_(path) {
    if (path_.empty()) return;
    partial_ = partial_name(path_);
    file_.emplace(partial_, std::ios::binary | std::ios::trunc);
    if (!*file_) throw CommandError{status::io_error, "cannot write " + partial_};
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
    std::error_code ec;
    std::filesystem::rename(partial_, path_, ec);
    if (ec) throw CommandError{status::io_error, "cannot write " + path_ + ": " + ec.message()};
    finished_ = true;
}

}  // namespace quarvel::cli

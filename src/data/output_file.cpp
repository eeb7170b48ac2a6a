// Results to stdout, straight to a device or FIFO, or to a file that appears only when whole.
#include "data/output_file.h"

#include <array>
#include <cerrno>
#include <optional>
#include <streambuf>
#include <vector>

#include "data/collection_files.h"
#include "data/exit_status.h"
#include "data/failure.h"
#include "data/replace_file.h"
#include "data/standard_output.h"

namespace quarvel::data {
namespace {

// Ends the command with `exit_status` and the program's own words.
[[noreturn]] void end_with(int exit_status, std::string message) {
    Error e(0, 0, {}, std::move(message));
    e.exit_status = exit_status;
    throw e;
}

// Ends the command with 74 for `failure`, named by the path the user gave.
[[noreturn]] void end_with(const Error& failure, const std::string& path) {
    Error e(failure.number, failure.errno_value, path, failure.message);
    e.exit_status = status::io_error;
    throw e;
}

// Runs `body`; a failure that does not say how the command ends names `path` and ends it
// with 74.
template <typename Body>
auto naming(const std::string& path, Body&& body) {
    try {
        return body();
    } catch (const Error& e) {
        if (e.exit_status != 0) throw;
        end_with(e, path);
    }
}

// A setting's path: an absolute one as it is, a relative one in the collection folder, where
// the terminal program finds it.
std::string in_collection(const OutputPlace& place, const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    return path_in(place.collection, path);
}

void remove_quietly(FileSystem& fs, const std::string& path) noexcept {
    try {
        fs.remove(path);
    } catch (...) {
        // Already gone, or the disk refuses; the error that brought us here is the news.
    }
}

}  // namespace

void refuse_collection_file(const OutputPlace& place, const std::string& path) {
    naming(path, [&] {
        const Settings& settings = place.settings;
        CollectionFiles files(
            place.fs, place.collection,
            {in_collection(place, settings.drive_a), in_collection(place, settings.drive_b)});
        files.add(path_in(place.collection, default_printer_file), "the printer file");
        files.add(path_in(place.collection, "PRINTER.LOG"), "the printer log");
        if (!settings.printer.empty() && settings.printer.front() != '|') {
            files.add(in_collection(place, settings.printer), "the printer file");
        }
        if (const auto use = files.use_of(path)) {
            end_with(status::cant_create,
                     "will not write " + path + ": it is " + *use + "; name another file");
        }
    });
}

OutputTarget check_output(const OutputPlace& place, const std::string& path) {
    if (path.empty() || path == "-") return OutputTarget::standard;
    refuse_collection_file(place, path);
    return naming(path, [&] {
        switch (place.fs.kind(path)) {
            case FileKind::directory:
                end_with(status::io_error, path + " is a folder");
            case FileKind::other:
                return OutputTarget::stream;
            case FileKind::symlink:
                // Followed as a shell redirection follows it (/dev/stdout, a link to a named
                // pipe); only a link to a file or to nothing is replaced, unless that file is
                // standard output itself: /dev/stdout is never replaced.
                switch (place.fs.target_kind(path)) {
                    case FileKind::directory:
                        end_with(status::io_error, path + " is a link to a folder");
                    case FileKind::other:
                        return OutputTarget::stream;
                    case FileKind::regular:
                        return is_standard_output(path) ? OutputTarget::standard
                                                        : OutputTarget::file;
                    default:
                        return OutputTarget::file;
                }
            default:
                return OutputTarget::file;
        }
    });
}

std::pair<std::string, int> create_scratch(FileSystem& fs, const std::string& path) {
    for (int attempt = 0;; ++attempt) {
        const std::string name = fresh_scratch_name(path);
        try {
            return {name, fs.create_new(name)};
        } catch (const Error& f) {
            if (f.number == error::file_exists && attempt < 20) continue;
            end_with(f, path);
        }
    }
}

void put_in_place(FileSystem& fs, const std::string& scratch, const std::string& path) {
    naming(path, [&] { put_scratch_in_place(fs, scratch, path); });
}

// Gathers what << gives into blocks for Output::write; a failure is kept for finish().
class Output::Buffer : public std::streambuf {
  public:
    explicit Buffer(Output& owner) : owner_(owner) { setp(block_.data(), block_.data() + size); }

  protected:
    int_type overflow(int_type c) override {
        if (sync() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        const std::string_view chunk(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(block_.data(), block_.data() + size);
        if (!owner_.error_.empty()) return -1;
        try {
            owner_.write(chunk);
        } catch (const Error&) {
            return -1;
        }
        return 0;
    }

  private:
    static constexpr std::size_t size = 1 << 16;
    Output& owner_;
    std::array<char, size> block_{};
};

Output::Output(const OutputPlace& place, const std::string& path)
    : fs_(place.fs), standard_output_(place.standard_output), path_(path) {
    const OutputTarget target = check_output(place, path_);
    if (target == OutputTarget::standard) return;
    if (target == OutputTarget::stream) {
        try {
            handle_ = fs_.open_stream(path_);
        } catch (const Error& f) {
            if (f.errno_value == ENXIO) end_with(status::io_error, path_ + ": no reader");
            if (f.number == error::path_access) {
                end_with(status::io_error, path_ + " is not a file, a character device or a FIFO");
            }
            end_with(f, path_);
        }
        mode_ = Mode::stream;
        return;
    }
    // A link at the name is replaced by the new file when it is renamed there, never written
    // through.
    auto [scratch, handle] = create_scratch(fs_, path_);
    scratch_ = std::move(scratch);
    handle_ = handle;
    mode_ = Mode::scratch;
}

Output::~Output() {
    discard();
}

void Output::discard() noexcept {
    if (handle_ >= 0) {
        fs_.close(handle_);
        handle_ = -1;
    }
    if (mode_ == Mode::scratch && !scratch_.empty()) {
        remove_quietly(fs_, scratch_);
        scratch_.clear();
    }
}

void Output::fail(const std::string& why) {
    if (error_.empty()) {
        const std::string shown = mode_ == Mode::standard ? "standard output" : path_;
        if (why.empty()) {
            error_ = "cannot write " + shown;
        } else {
            error_ = (mode_ == Mode::standard ? "cannot write " + shown : shown) + ": " + why;
        }
    }
    discard();
    end_with(status::io_error, error_);
}

std::ostream& Output::stream() {
    if (mode_ == Mode::standard) return standard_output_;
    if (!stream_) {
        buffer_ = std::make_unique<Buffer>(*this);
        stream_ = std::make_unique<std::ostream>(buffer_.get());
    }
    return *stream_;
}

void Output::write(std::string_view chunk) {
    if (!error_.empty()) fail({});
    if (chunk.empty()) return;
    if (mode_ == Mode::standard) {
        standard_output_.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (!standard_output_) fail({});
        return;
    }
    try {
        if (mode_ == Mode::stream) {
            fs_.write_stream(handle_, chunk.data(), chunk.size());
        } else {
            fs_.write_at(handle_, offset_, chunk.data(), chunk.size());
            offset_ += chunk.size();
        }
    } catch (const Error& f) {
        fail(reason(f));
    }
}

void Output::finish() {
    if (stream_) {
        stream_->flush();
        if (!*stream_) fail({});
    }
    if (!error_.empty()) fail({});
    switch (mode_) {
        case Mode::standard:
            standard_output_.flush();
            if (!standard_output_) fail({});
            return;
        case Mode::stream: {
            const int h = std::exchange(handle_, -1);
            try {
                fs_.close_checked(h);
            } catch (const Error& f) {
                fail(reason(f));
            }
            return;
        }
        case Mode::scratch:
            try {
                fs_.flush(handle_);
                fs_.close(std::exchange(handle_, -1));
                fs_.rename(scratch_, path_);
                scratch_.clear();  // it is the output now: nothing to remove any more
                fs_.flush_folder(folder_of(path_));
            } catch (const Error& f) {
                // Renamed: the new output is in place, only its folder entry may not be
                // durable yet.
                if (scratch_.empty()) end_with(f, path_);
                fail(reason(f));
            }
            return;
    }
}

ScratchFile::ScratchFile(const OutputPlace& place, const std::string& path, Where where)
    : fs_(place.fs), path_(path) {
    if (check_output(place, path_) != OutputTarget::file) {
        end_with(status::io_error, path_ + " is not a regular file; name a new file");
    }
    if (where == Where::beside) {
        auto [scratch, handle] = create_scratch(fs_, path_);
        fs_.close(handle);
        scratch_ = std::move(scratch);
        return;
    }
    // A name taken (by a folder, or by anything in the one just made) is given up for another.
    for (int attempt = 0;; ++attempt) {
        const std::string folder = fresh_scratch_name(path_);
        try {
            fs_.create_private_folder(folder);
            folder_ = folder;  // ours, so removed with what is in it from here on
            // Alone in its folder the file keeps the output's own name (and extension).
            const std::string inside = path_in(folder_, name_of(path_));
            fs_.close(fs_.create_new(inside));
            scratch_ = inside;
            return;
        } catch (const Error& f) {
            remove_folder();
            if (f.number == error::file_exists && attempt < 20) continue;
            end_with(f, path_);
        }
    }
}

ScratchFile::~ScratchFile() {
    if (!placed_ && !scratch_.empty()) remove_quietly(fs_, scratch_);
    remove_folder();
}

void ScratchFile::remove_folder() noexcept {
    if (folder_.empty()) return;
    // Each step on its own, so one that fails leaves as little as it can. A scratch folder
    // that stays holds nothing of the collection; the error that brought us here, if any,
    // is the news.
    try {
        for (const std::string& left : fs_.list_folder(folder_)) {
            remove_quietly(fs_, path_in(folder_, left));
        }
    } catch (...) {
    }
    try {
        fs_.remove_folder(folder_);
    } catch (...) {
    }
    folder_.clear();
}

void ScratchFile::put_in_place() {
    data::put_in_place(fs_, scratch_, path_);
    placed_ = true;
    remove_folder();
}

}  // namespace quarvel::data

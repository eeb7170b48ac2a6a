// Results to stdout, straight to a device or FIFO, or to a file that appears only when whole.
#include "cli/output.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <streambuf>
#include <utility>
#include <vector>

#include "data/failure.h"
#include "data/file_system.h"
#include "data/replace_file.h"
#include "data/standard_output.h"

namespace quarvel::cli {
namespace {

// Trailing slashes say nothing about which file a name is.
std::string trimmed_path(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Capitals and small letters alike: on a folder that ignores case (a FAT stick) they are one
// name, and refusing a near twin of a collection file costs nothing.
std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool ends_with_folded(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() && folded(name.substr(name.size() - tail.size())) == tail;
}

// The folder a name lies in, as the kernel reaches it: `folder/.` follows a link on the way.
std::optional<data::FileIdentity> folder_identity(data::FileSystem& fs, const std::string& path) {
    return fs.identity(data::path_in(data::folder_of(path), "."));
}

// A setting's path: an absolute one as it is, a relative one in the collection folder, where
// the terminal program finds it.
std::string in_collection(const Context& ctx, const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    return data::path_in(ctx.data_dir, path);
}

// What the collection uses, by identity and by folder and name.
class CollectionFiles {
  public:
    explicit CollectionFiles(const Context& ctx) : fs_(ctx.fs) {
        const std::string data_dir = ctx.data_dir.empty() ? std::string(".") : ctx.data_dir;
        if (const auto id = fs_.identity(data::path_in(data_dir, "."))) {
            files_.emplace(*id, "the collection folder");
        }
        for (std::string_view name : data::reserved_names) add(data::path_in(ctx.data_dir, name));
        const data::Settings settings = ctx.settings();
        add(data::path_in(ctx.data_dir, data::default_printer_file), "the printer file");
        add(data::path_in(ctx.data_dir, "PRINTER.LOG"), "the printer log");
        if (!settings.printer.empty() && settings.printer.front() != '|') {
            add(in_collection(ctx, settings.printer), "the printer file");
        }
        try {
            for (const data::FileDescription& d : read_master(ctx)) {
                if (d.names_no_file()) continue;
                const std::string name = d.file_name.trimmed();
                // A name that is not plain is never opened, so it is no file of the collection.
                if (data::is_plain_name(name)) {
                    add(data::path_in(ctx.data_dir, name), "a coin file of the collection");
                }
            }
        } catch (const CommandError&) {
            // No master file: only its name is the collection's, and that is taken above.
        }
        for (const std::string& drive : {settings.drive_a, settings.drive_b}) {
            add_drive(in_collection(ctx, drive));
        }
    }

    // What `path` is to the collection, or nothing.
    std::optional<std::string> use_of(const std::string& path) const {
        if (const auto id = fs_.identity(path)) {
            const auto it = files_.find(*id);
            if (it != files_.end()) return it->second;
        }
        const auto folder = folder_identity(fs_, path);
        if (!folder) return std::nullopt;
        const std::string name = folded(base_name(path));
        const auto it = names_.find({*folder, name});
        if (it != names_.end()) return it->second;
        if (drives_.count(*folder) != 0 && ends_with_folded(name, ".NDX")) {
            return "an archived copy in a drive folder";
        }
        return std::nullopt;
    }

  private:
    void add(const std::string& path, std::string use = {}) {
        if (use.empty()) use = "the collection's " + base_name(path);
        if (const auto id = fs_.identity(path)) files_.emplace(*id, use);
        if (const auto folder = folder_identity(fs_, path)) {
            names_.emplace(std::pair{*folder, folded(base_name(path))}, use);
        }
    }
    void add_drive(const std::string& drive) {
        const std::string use = "the drive folder " + drive;
        add(trimmed_path(drive), use);
        const auto id = fs_.identity(data::path_in(drive, "."));
        if (!id) return;
        files_.emplace(*id, use);
        drives_.insert(*id);
        std::vector<std::string> entries;
        try {
            entries = fs_.list_folder(drive);
        } catch (const data::Error&) {
            return;  // a drive folder that cannot be read holds nothing an output could hit
        }
        for (const std::string& entry : entries) {
            add(data::path_in(drive, entry), "a file in the drive folder " + drive);
        }
    }

    data::FileSystem& fs_;
    std::map<data::FileIdentity, std::string> files_;
    std::map<std::pair<data::FileIdentity, std::string>, std::string> names_;
    std::set<data::FileIdentity> drives_;
};

// Why a write failed, as a user reads it.
std::string write_reason(const data::Error& f) {
    return data::reason(f);
}

std::string unique_scratch_name(const std::string& path) {
    return data::fresh_scratch_name(path);
}

// Makes a fresh scratch file beside `path` and returns its name and open handle.
std::pair<std::string, int> create_scratch(const Context& ctx, const std::string& path) {
    for (int attempt = 0;; ++attempt) {
        const std::string name = unique_scratch_name(path);
        try {
            return {name, ctx.fs.create_new(name)};
        } catch (const data::Error& f) {
            if (f.number == data::error::file_exists && attempt < 20) continue;
            throw CommandError{status::io_error, f, path};
        }
    }
}

void remove_quietly(const Context& ctx, const std::string& path) noexcept {
    try {
        ctx.fs.remove(path);
    } catch (...) {
        // Already gone, or the disk refuses; the error that brought us here is the news.
    }
}

}  // namespace

void refuse_collection_file(const Context& ctx, const std::string& path) {
    naming(path, [&] {
        const CollectionFiles files(ctx);
        if (const auto use = files.use_of(trimmed_path(path))) {
            throw CommandError{status::cant_create, "will not write " + path + ": it is " + *use +
                                                        "; name another file"};
        }
    });
}

OutputTarget check_output(const Context& ctx, const std::string& path) {
    if (path.empty() || path == "-") return OutputTarget::standard;
    refuse_collection_file(ctx, path);
    return naming(path, [&] {
        switch (ctx.fs.kind(path)) {
            case data::FileKind::directory:
                throw CommandError{status::io_error, path + " is a folder"};
            case data::FileKind::other:
                return OutputTarget::stream;
            case data::FileKind::symlink:
                // Followed as a shell redirection follows it (/dev/stdout, a link to a named
                // pipe); only a link to a file or to nothing is replaced, unless that file is
                // standard output itself: /dev/stdout is never replaced.
                switch (ctx.fs.target_kind(path)) {
                    case data::FileKind::directory:
                        throw CommandError{status::io_error, path + " is a link to a folder"};
                    case data::FileKind::other:
                        return OutputTarget::stream;
                    case data::FileKind::regular:
                        return data::is_standard_output(path) ? OutputTarget::standard
                                                              : OutputTarget::file;
                    default:
                        return OutputTarget::file;
                }
            default:
                return OutputTarget::file;
        }
    });
}

std::string partial_name(const std::string& path) {
    return unique_scratch_name(path);
}

std::pair<std::string, int> create_partial(const Context& ctx, const std::string& path) {
    return create_scratch(ctx, path);
}

void put_in_place(const Context& ctx, const std::string& partial, const std::string& path) {
    naming(path, [&] {
        const int h = ctx.fs.open_read(partial);
        try {
            ctx.fs.flush(h);
        } catch (...) {
            ctx.fs.close(h);
            throw;
        }
        ctx.fs.close(h);
        ctx.fs.rename(partial, path);
        ctx.fs.flush_folder(data::folder_of(path));
    });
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
        } catch (const CommandError&) {
            return -1;
        }
        return 0;
    }

  private:
    static constexpr std::size_t size = 1 << 16;
    Output& owner_;
    std::array<char, size> block_{};
};

Output::Output(const Context& ctx, const std::string& path) : ctx_(ctx), path_(path) {
    const OutputTarget target = check_output(ctx_, path_);
    if (target == OutputTarget::standard) return;
    if (target == OutputTarget::stream) {
        try {
            handle_ = ctx_.fs.open_stream(path_);
        } catch (const data::Error& f) {
            if (f.errno_value == ENXIO) throw CommandError{status::io_error, path_ + ": no reader"};
            if (f.number == data::error::path_access) {
                throw CommandError{status::io_error,
                                   path_ + " is not a file, a character device or a FIFO"};
            }
            throw CommandError{status::io_error, f, path_};
        }
        mode_ = Mode::stream;
        return;
    }
    // A link at the name is replaced by the new file when it is renamed there, never written
    // through.
    auto [scratch, handle] = create_scratch(ctx_, path_);
    scratch_ = std::move(scratch);
    handle_ = handle;
    mode_ = Mode::scratch;
}

Output::~Output() {
    discard();
}

void Output::discard() noexcept {
    if (handle_ >= 0) {
        ctx_.fs.close(handle_);
        handle_ = -1;
    }
    if (mode_ == Mode::scratch && !scratch_.empty()) {
        remove_quietly(ctx_, scratch_);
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
    throw CommandError{status::io_error, error_};
}

std::ostream& Output::stream() {
    if (mode_ == Mode::standard) return ctx_.out;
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
        ctx_.out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (!ctx_.out) fail({});
        return;
    }
    try {
        if (mode_ == Mode::stream) {
            ctx_.fs.write_stream(handle_, chunk.data(), chunk.size());
        } else {
            ctx_.fs.write_at(handle_, offset_, chunk.data(), chunk.size());
            offset_ += chunk.size();
        }
    } catch (const data::Error& f) {
        fail(write_reason(f));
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
            ctx_.out.flush();
            if (!ctx_.out) fail({});
            return;
        case Mode::stream: {
            const int h = std::exchange(handle_, -1);
            try {
                ctx_.fs.close_checked(h);
            } catch (const data::Error& f) {
                fail(write_reason(f));
            }
            return;
        }
        case Mode::scratch:
            try {
                ctx_.fs.flush(handle_);
                ctx_.fs.close(std::exchange(handle_, -1));
                ctx_.fs.rename(scratch_, path_);
                scratch_.clear();  // it is the output now: nothing to remove any more
                ctx_.fs.flush_folder(data::folder_of(path_));
            } catch (const data::Error& f) {
                if (scratch_.empty()) {
                    // Renamed: the new output is in place, only its folder entry may not
                    // be durable yet.
                    throw CommandError{status::io_error, f, path_};
                }
                fail(write_reason(f));
            }
            return;
    }
}

ScratchFile::ScratchFile(const Context& ctx, const std::string& path, Where where)
    : ctx_(ctx), path_(path) {
    if (check_output(ctx_, path_) != OutputTarget::file) {
        throw CommandError{status::io_error, path_ + " is not a regular file; name a new file"};
    }
    if (where == Where::beside) {
        auto [scratch, handle] = create_scratch(ctx_, path_);
        ctx_.fs.close(handle);
        scratch_ = std::move(scratch);
        return;
    }
    // A name taken (by a folder, or by anything in the one just made) is given up for another.
    for (int attempt = 0;; ++attempt) {
        const std::string folder = unique_scratch_name(path_);
        try {
            ctx_.fs.create_private_folder(folder);
            folder_ = folder;  // ours, so removed with what is in it from here on
            // Alone in its folder the file keeps the output's own name (and extension).
            const std::string inside = data::path_in(folder_, base_name(path_));
            ctx_.fs.close(ctx_.fs.create_new(inside));
            scratch_ = inside;
            return;
        } catch (const data::Error& f) {
            remove_folder();
            if (f.number == data::error::file_exists && attempt < 20) continue;
            throw CommandError{status::io_error, f, path_};
        }
    }
}

ScratchFile::~ScratchFile() {
    if (!placed_ && !scratch_.empty()) remove_quietly(ctx_, scratch_);
    remove_folder();
}

void ScratchFile::remove_folder() noexcept {
    if (folder_.empty()) return;
    // Each step on its own, so one that fails leaves as little as it can. A scratch folder
    // that stays holds nothing of the collection; the error that brought us here, if any,
    // is the news.
    try {
        for (const std::string& left : ctx_.fs.list_folder(folder_)) {
            remove_quietly(ctx_, data::path_in(folder_, left));
        }
    } catch (...) {
    }
    try {
        ctx_.fs.remove_folder(folder_);
    } catch (...) {
    }
    folder_.clear();
}

void ScratchFile::put_in_place() {
    cli::put_in_place(ctx_, scratch_, path_);
    placed_ = true;
    remove_folder();
}

}  // namespace quarvel::cli

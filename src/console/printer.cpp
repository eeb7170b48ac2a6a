// Printer lines and their sinks: an appended file or a pipe to a command.
#include "console/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "console/console.h"
#include "rules/cp437.h"

namespace quarvel::console {

Printer::~Printer() {
    try {
        end_job();
    } catch (...) {
        // A printer that fails while the program ends has nothing left to report to.
    }
}

PrinterSink& Printer::sink() {
    if (!sink_) sink_ = open_();
    return *sink_;
}

void Printer::print(std::string_view text) {
    for (char c : text) {
        // A full line waits for the next character, so 80 characters and an end of line
        // make one line, as on the screen.
        if (line_.size() == line_width) newline();
        // Control codes never reach the paper.
        line_.push_back(static_cast<unsigned char>(c) < 32 ? ' ' : c);
    }
}

void Printer::tab(int col) {
    if (col < 1) col = 1;
    if (col > static_cast<int>(line_width)) col = static_cast<int>(line_width);
    if (column() > col) newline();
    line_.resize(static_cast<std::size_t>(col - 1), ' ');
}

void Printer::newline() {
    std::string line = std::move(line_);
    line_.clear();
    sink().write_line(line);
}

void Printer::blank_lines(int n) {
    for (int i = 0; i < n; ++i) newline();
}

void Printer::push() {
    if (sink_) sink_->push();
}

void Printer::end_job() {
    if (!line_.empty()) newline();
    if (!sink_) return;
    auto closing = std::move(sink_);
    closing->flush();
}

void Printer::abandon_job() {
    line_.clear();
    sink_.reset();
}

namespace {

bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Writes all of `bytes`, or throws the errno that stopped it.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw DeviceFailure{errno};
        if (n == 0) throw DeviceFailure{EIO};
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

Charset charset_from_setting(std::string_view setting) {
    return same_letters(setting, "cp437") ? Charset::cp437 : Charset::utf8;
}

std::string paper_text(std::string_view line, Charset charset) {
    if (charset == Charset::cp437) return std::string(line);
    std::string out;
    out.reserve(line.size() + line.size() / 2);
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127) {
            out.push_back(c);
        } else {
            rules::append_utf8(out, rules::cp437_to_unicode(byte));
        }
    }
    return out;
}

namespace {

// The printer file the shell opened: lines gather in memory and leave at push() and at the
// end of the job, a few writes a listing; a full buffer is written out as it goes.
class DescriptorSink : public PrinterSink {
  public:
    DescriptorSink(int fd, Charset charset) : fd_(fd), charset_(charset) {}
    DescriptorSink(const DescriptorSink&) = delete;
    DescriptorSink& operator=(const DescriptorSink&) = delete;
    ~DescriptorSink() override {
        // A job dropped after a failure elsewhere keeps the lines it printed, as paper would;
        // after a failure of this file the buffer is empty already.
        try {
            send();
        } catch (const DeviceFailure&) {
            // Nothing more can be said about it: the failure that ended the job is reported.
        }
        ::close(fd_);
    }
    void write_line(std::string_view line) override {
        buffer_ += paper_text(line, charset_);
        buffer_.push_back('\n');
        if (buffer_.size() >= 1 << 16) send();
    }
    void push() override {
        send();
        // A device or a FIFO cannot be synced, and has nothing to sync.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) throw DeviceFailure{errno};
    }
    void flush() override { push(); }

  private:
    void send() {
        std::string out = std::exchange(buffer_, {});
        write_all(fd_, out);
    }

    int fd_;
    Charset charset_;
    std::string buffer_;
};

extern "C" char** environ;

// A printer command run by the shell: lines go to its standard input; its standard output
// goes nowhere and its standard error, read as it comes, goes to the messages, so neither
// is drawn over the screen. The job has printed only when the command read everything and
// exited with 0.
class CommandSink : public PrinterSink {
  public:
    CommandSink(const std::string& command, Charset charset, PrinterMessages messages)
        : command_(command), charset_(charset), messages_(std::move(messages)) {
        // A command that stops reading must give a failed write, not end the program.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0) fault(errno);
        if (::pipe2(err, O_CLOEXEC) != 0) {
            const int e = errno;
            ::close(in[0]);
            ::close(in[1]);
            fault(e);
        }
        write_fd_ = in[1];
        err_fd_ = err[0];
        // Both ends the program keeps are polled, so a talkative command never blocks a
        // write and a silent one never blocks the read of its messages.
        ::fcntl(write_fd_, F_SETFL, ::fcntl(write_fd_, F_GETFL) | O_NONBLOCK);
        ::fcntl(err_fd_, F_SETFL, ::fcntl(err_fd_, F_GETFL) | O_NONBLOCK);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults, none;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        char sh[] = "sh", dash_c[] = "-c";
        std::string text = command;
        char* argv[] = {sh, dash_c, text.data(), nullptr};
        const int spawned = posix_spawn(&pid_, "/bin/sh", &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(in[0]);
        ::close(err[1]);
        if (spawned != 0) {
            pid_ = -1;
            say("could not be started: " + std::string(std::strerror(spawned)));
            close_files();
            fault(spawned);
        }
    }
    CommandSink(const CommandSink&) = delete;
    CommandSink& operator=(const CommandSink&) = delete;
    ~CommandSink() override {
        if (pid_ > 0) {
            try {
                finish();
            } catch (const DeviceFailure&) {
                // An abandoned job: the failure that ended it has been reported already.
            }
        }
        close_files();
    }
    void write_line(std::string_view line) override {
        buffer_ += paper_text(line, charset_);
        buffer_.push_back('\n');
        if (buffer_.size() >= 1 << 16) send();
    }
    void push() override { send(); }
    // The end of the job: everything is sent and read, the command's input closed and its
    // status read.
    void flush() override {
        send();
        wait_until_read();
        finish();
    }

  private:
    void close_files() {
        if (write_fd_ >= 0) ::close(write_fd_);
        if (err_fd_ >= 0) ::close(err_fd_);
        write_fd_ = err_fd_ = -1;
    }
    // Reads what the command has said so far; false once it has closed its standard error.
    bool read_messages() {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(err_fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
            if (n == 0) {
                pass_on_messages(true);
                ::close(err_fd_);
                err_fd_ = -1;
                return false;
            }
            // A command that talks without end is heard up to a point.
            if (heard_ < max_heard) {
                const auto taken =
                    std::min<std::size_t>(static_cast<std::size_t>(n), max_heard - heard_);
                said_.append(chunk, taken);
                heard_ += taken;
                if (heard_ == max_heard) say("said more than the log keeps");
            }
            pass_on_messages(false);
        }
    }
    void pass_on_messages(bool all) {
        std::size_t end;
        while ((end = said_.find('\n')) != std::string::npos) {
            if (messages_) messages_(std::string_view(said_).substr(0, end));
            said_.erase(0, end + 1);
        }
        if (all && !said_.empty()) {
            if (messages_) messages_(said_);
            said_.clear();
        }
    }
    void send() {
        std::string_view rest = buffer_;
        while (!rest.empty() && write_fd_ >= 0) {
            pollfd fds[2] = {{write_fd_, POLLOUT, 0}, {err_fd_, POLLIN, 0}};
            const int ready = ::poll(fds, err_fd_ >= 0 ? 2 : 1, -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) drop_and_throw(errno, false);
            if (err_fd_ >= 0 && fds[1].revents != 0) read_messages();
            if (fds[0].revents == 0) continue;
            const ssize_t n = ::write(write_fd_, rest.data(), rest.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n < 0) drop_and_throw(errno, errno == EPIPE);
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        buffer_.clear();
    }
    // Lines still in the pipe when nothing reads it any more were never printed: a command
    // that ends, or closes its input, without reading them all stopped reading, whatever
    // its status. Everything has been written when this is called, so an empty pipe means
    // the whole job was read.
    void wait_until_read() {
        const auto unread = [this] {
            int n = 0;
            // A pipe that cannot say leaves the command's status to decide.
            return ::ioctl(write_fd_, FIONREAD, &n) == 0 ? n : 0;
        };
        while (write_fd_ >= 0 && unread() > 0) {
            // No events asked of the pipe: its error (no reader left) is reported anyway.
            pollfd fds[2] = {{write_fd_, 0, 0}, {err_fd_, POLLIN, 0}};
            const int ready = ::poll(fds, err_fd_ >= 0 ? 2 : 1, 10);
            if (ready < 0 && errno != EINTR) return;
            if (ready <= 0) continue;
            if (err_fd_ >= 0 && fds[1].revents != 0) read_messages();
            if ((fds[0].revents & (POLLERR | POLLHUP)) != 0 && unread() > 0) {
                // Its messages and status first, so the line saying why follows them.
                finish();
                say("stopped reading before the end of the job");
                fault(EPIPE);
            }
        }
    }
    [[noreturn]] void drop_and_throw(int e, bool stopped_reading) {
        buffer_.clear();
        if (stopped_reading) {
            say("stopped reading before the end of the job");
            fault(e);
        }
        throw DeviceFailure{e};
    }
    void finish() {
        if (write_fd_ >= 0) {
            ::close(write_fd_);
            write_fd_ = -1;
        }
        if (pid_ <= 0) return;
        int status = 0;
        pid_t got = 0;
        // The messages are read until the command closes its standard error; one that leaves
        // a process behind holding it open is heard until it has ended itself.
        while (err_fd_ >= 0) {
            pollfd fd = {err_fd_, POLLIN, 0};
            const int ready = ::poll(&fd, 1, 100);
            if (ready > 0 && !read_messages()) break;
            if (ready == 0) {
                got = ::waitpid(pid_, &status, WNOHANG);
                if (got == pid_) {
                    read_messages();
                    pass_on_messages(true);
                }
                if (got != 0) break;
            }
        }
        while (got != pid_) {
            got = ::waitpid(pid_, &status, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                const int e = errno;
                pid_ = -1;
                fault(e);
            }
        }
        pid_ = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        say(WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                : "ended with status " + std::to_string(WEXITSTATUS(status)));
        fault(EIO);
    }
    // A message of the program's own, so the command's messages beside it have a cause.
    void say(const std::string& what) {
        if (messages_) messages_("quarvel: printer command '" + command_ + "' " + what);
    }
    [[noreturn]] static void fault(int e) { throw DeviceFailure{e, true}; }

    static constexpr std::size_t max_heard = 1 << 16;

    std::string command_;
    Charset charset_;
    PrinterMessages messages_;
    std::string buffer_;
    std::string said_;
    std::size_t heard_ = 0;
    int write_fd_ = -1;
    int err_fd_ = -1;
    pid_t pid_ = -1;
};

}  // namespace

std::unique_ptr<PrinterSink> descriptor_printer(int fd, Charset charset) {
    return std::make_unique<DescriptorSink>(fd, charset);
}

std::unique_ptr<PrinterSink> command_printer(const std::string& command, Charset charset,
                                             PrinterMessages messages) {
    return std::make_unique<CommandSink>(command, charset, std::move(messages));
}

}  // namespace quarvel::console

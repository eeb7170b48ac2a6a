// Printer lines and their sinks: an appended file or a pipe to a command.
#include "console/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "console/console.h"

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

class StdioSink : public PrinterSink {
  public:
    explicit StdioSink(std::FILE* f) : f_(f) {}
    ~StdioSink() override {
        if (f_ != nullptr) std::fclose(f_);
    }
    void write_line(std::string_view line) override {
        errno = 0;
        if (std::fwrite(line.data(), 1, line.size(), f_) != line.size() ||
            std::fputc('\n', f_) == EOF) {
            fail();
        }
    }
    void flush() override {
        errno = 0;
        if (std::fflush(f_) != 0) fail();
    }

  private:
    [[noreturn]] void fail() {
        int e = errno != 0 ? errno : EIO;
        std::clearerr(f_);
        throw DeviceFailure{e};
    }
    std::FILE* f_;
};

}  // namespace

std::unique_ptr<PrinterSink> file_printer(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (f == nullptr) throw DeviceFailure{errno};
    // Fully buffered: a listing costs a few writes, not one per line.
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    return std::make_unique<StdioSink>(f);
}

namespace {

extern "C" char** environ;

// A printer command run by the shell: lines go to its standard input; its standard output
// goes nowhere and its standard error is appended to a log, so neither is drawn over the
// screen. The job has printed only when the command read everything and exited with 0.
class CommandSink : public PrinterSink {
  public:
    CommandSink(const std::string& command, const std::string& log_path) : command_(command) {
        // A command that stops reading must give a failed write, not end the program.
        std::signal(SIGPIPE, SIG_IGN);
        log_fd_ = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (log_fd_ < 0) log_fd_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            const int e = errno;
            close_files();
            fault(e);
        }
        write_fd_ = fds[1];

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (log_fd_ >= 0) posix_spawn_file_actions_adddup2(&actions, log_fd_, STDERR_FILENO);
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
        ::close(fds[0]);
        if (spawned != 0) {
            pid_ = -1;
            log("could not be started: " + std::string(std::strerror(spawned)));
            close_files();
            fault(spawned);
        }
    }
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
        buffer_.append(line);
        buffer_.push_back('\n');
        if (buffer_.size() >= 1 << 16) send();
    }
    // The end of the job: everything is sent, the command's input closed and its status read.
    void flush() override {
        send();
        finish();
    }

  private:
    void close_files() {
        if (write_fd_ >= 0) ::close(write_fd_);
        if (log_fd_ >= 0) ::close(log_fd_);
        write_fd_ = log_fd_ = -1;
    }
    void send() {
        std::string_view rest = buffer_;
        while (!rest.empty() && write_fd_ >= 0) {
            const ssize_t n = ::write(write_fd_, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int e = errno;
                buffer_.clear();
                if (e == EPIPE) {
                    log("stopped reading before the end of the job");
                    fault(e);
                }
                throw DeviceFailure{e};
            }
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        buffer_.clear();
    }
    void finish() {
        if (write_fd_ >= 0) {
            ::close(write_fd_);
            write_fd_ = -1;
        }
        if (pid_ <= 0) return;
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(pid_, &status, 0);
        } while (got < 0 && errno == EINTR);
        pid_ = -1;
        if (got < 0) fault(errno);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        log(WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                : "ended with status " + std::to_string(WEXITSTATUS(status)));
        fault(EIO);
    }
    // A line of the program's own in the log, so the command's messages there have a cause.
    void log(const std::string& what) {
        if (log_fd_ < 0) return;
        const std::string line = "quarvel: printer command '" + command_ + "' " + what + "\n";
        [[maybe_unused]] const ssize_t n = ::write(log_fd_, line.data(), line.size());
    }
    [[noreturn]] static void fault(int e) { throw DeviceFailure{e, true}; }

    std::string command_;
    std::string buffer_;
    int write_fd_ = -1;
    int log_fd_ = -1;
    pid_t pid_ = -1;
};

}  // namespace

std::unique_ptr<PrinterSink> command_printer(const std::string& command,
                                             const std::string& log_path) {
    return std::make_unique<CommandSink>(command, log_path);
}

Printer::SinkFactory printer_from_setting(const std::string& setting) {
    if (!setting.empty() && setting[0] == '|') {
        return [command = setting.substr(1)] { return command_printer(command, "PRINTER.LOG"); };
    }
    return [path = setting.empty() ? std::string("PRINTER.TXT") : setting] {
        return file_printer(path);
    };
}

}  // namespace quarvel::console

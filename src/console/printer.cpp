// Printer lines and their sinks: an appended file or a pipe to a command.
#include "console/printer.h"

#include <cerrno>
#include <cstdio>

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
        if (line_.size() == 80) newline();
        // Control codes never reach the paper.
        line_.push_back(static_cast<unsigned char>(c) < 32 ? ' ' : c);
    }
}

void Printer::tab(int col) {
    if (col < 1) col = 1;
    if (col > 80) col = 80;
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
    StdioSink(std::FILE* f, bool is_pipe) : f_(f), pipe_(is_pipe) {}
    ~StdioSink() override {
        if (f_ == nullptr) return;
        if (pipe_) {
            pclose(f_);
        } else {
            std::fclose(f_);
        }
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
    bool pipe_;
};

}  // namespace

std::unique_ptr<PrinterSink> file_printer(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (f == nullptr) throw DeviceFailure{errno};
    // Fully buffered: a listing costs a few writes, not one per line.
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    return std::make_unique<StdioSink>(f, false);
}

std::unique_ptr<PrinterSink> command_printer(const std::string& command) {
    std::FILE* f = popen(command.c_str(), "w");
    if (f == nullptr) throw DeviceFailure{errno};
    return std::make_unique<StdioSink>(f, true);
}

Printer::SinkFactory printer_from_setting(const std::string& setting) {
    if (!setting.empty() && setting[0] == '|') {
        return [command = setting.substr(1)] { return command_printer(command); };
    }
    return [path = setting.empty() ? std::string("PRINTER.TXT") : setting] {
        return file_printer(path);
    };
}

}  // namespace quarvel::console

// The printer: a stream of 80-column lines with the screen's column rules and no control
// codes, sent to a sink (a file, a command, or memory in tests).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::console {

class PrinterSink {
  public:
    virtual ~PrinterSink() = default;
    // Throws DeviceFailure when the line cannot be written.
    virtual void write_line(std::string_view line) = 0;
    virtual void flush() = 0;
};

class Printer {
  public:
    // The paper's width in characters.
    static constexpr std::size_t line_width = 80;

    using SinkFactory = std::function<std::unique_ptr<PrinterSink>()>;
    // The sink is opened at the first line of a job and closed by end_job(), so a command
    // such as lp gets one job per listing.
    explicit Printer(SinkFactory open) : open_(std::move(open)) {}
    ~Printer();

    void print(std::string_view text);
    void tab(int col);
    void newline();
    // Empty lines.
    void blank_lines(int n);
    // Ends a half-printed line, flushes and closes the sink.
    void end_job();
    // Drops the job without another write (after a failure).
    void abandon_job();
    int column() const { return static_cast<int>(line_.size()) + 1; }

  private:
    PrinterSink& sink();

    SinkFactory open_;
    std::unique_ptr<PrinterSink> sink_;
    std::string line_;
};

// Appends lines to a file, buffered, each ended by a newline.
std::unique_ptr<PrinterSink> file_printer(const std::string& path);
// Pipes lines to a shell command, as `|lp` asks. The command's output never reaches the
// terminal: its standard output is dropped and its standard error appended to `log_path`.
// A command that stops reading, or ends with a status other than 0 or by a signal, is a
// device fault; flush() ends the job and reads that status.
std::unique_ptr<PrinterSink> command_printer(const std::string& command,
                                             const std::string& log_path);
// Picks by the QUARVEL_PRINTER convention: "|command" (its messages go to PRINTER.LOG in
// the current directory) or a file path.
Printer::SinkFactory printer_from_setting(const std::string& setting);

}  // namespace quarvel::console

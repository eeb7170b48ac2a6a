// The printer: a stream of 80-column lines with the screen's column rules and no control
// codes, sent to a sink (an open file, a command, or memory in tests).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::console {

// A sink owns what it writes to (a file, a pipe and its command): a copy would close it
// twice, so there is none.
class PrinterSink {
  public:
    PrinterSink() = default;
    PrinterSink(const PrinterSink&) = delete;
    PrinterSink& operator=(const PrinterSink&) = delete;
    virtual ~PrinterSink() = default;
    // Throws DeviceFailure when the line cannot be written.
    virtual void write_line(std::string_view line) = 0;
    // Hands on what was written so far (into the file, flushed, or into the command's
    // pipe); the job goes on.
    virtual void push() {}
    // The end of the job.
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
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    ~Printer();

    void print(std::string_view text);
    void tab(int col);
    void newline();
    // Empty lines.
    void blank_lines(int n);
    // A listing inside a longer job has ended: its lines leave the program now, so a kill
    // before the job ends loses none of them. A half-printed line waits.
    void push();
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

// What the paper receives: the stored code page 437 text as UTF-8, which text filters and
// editors read, or the stored bytes themselves for a printer that takes that character set.
enum class Charset { utf8, cp437 };
// "cp437" in any mix of capitals chooses the stored bytes; anything else is UTF-8.
Charset charset_from_setting(std::string_view setting);
// One formed line as it goes to the paper.
std::string paper_text(std::string_view line, Charset charset);

// Appends lines to a file the caller opened for appending; the sink owns the descriptor
// and closes it. Lines are buffered and written at push() and at the end of the job.
std::unique_ptr<PrinterSink> descriptor_printer(int fd, Charset charset);

// What a printer command said on its standard error, a line at a time, and what the
// program has to say about the command (it could not be started, it failed).
using PrinterMessages = std::function<void(std::string_view message)>;
// Pipes lines to a shell command, as `|lp` asks. The command's output never reaches the
// terminal: its standard output is dropped and its standard error handed to `messages`.
// A command that stops reading, or ends with a status other than 0 or by a signal, is a
// device fault; flush() ends the job and reads that status.
std::unique_ptr<PrinterSink> command_printer(const std::string& command, Charset charset,
                                             PrinterMessages messages);

}  // namespace quarvel::console

// The in-memory printer sink.
#include "support/memory_printer.h"

#include "console/console.h"

namespace quarvel::console {

namespace {
// The factory hands out a new sink each time, while the lines must outlast it. This one owns
// nothing and passes lines on, so `target` must outlive the printer. Its flush is what counts
// ended jobs.
class ForwardingSink : public PrinterSink {
  public:
    explicit ForwardingSink(MemoryPrinterSink& target) : target_(target) {}
    void write_line(std::string_view line) override { target_.write_line(line); }
    void flush() override { ++target_.jobs_ended; }

  private:
    MemoryPrinterSink& target_;
};
}  // namespace

Printer::SinkFactory memory_printer(MemoryPrinterSink& target) {
    return [&target] { return std::make_unique<ForwardingSink>(target); };
}

void MemoryPrinterSink::write_line(std::string_view line) {
    // Checked before storing: with `fail_after` 2, two lines are kept and the third throws.
    if (fail_after >= 0 && static_cast<int>(lines.size()) >= fail_after) {
        throw DeviceFailure{fail_errno};
    }
    lines.emplace_back(line);
}

}  // namespace quarvel::console

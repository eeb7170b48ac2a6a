// A printer sink for tests and benchmarks: the lines kept in memory, a failure on demand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/printer.h"

namespace quarvel::console {

// Keeps the lines in memory; can be told to fail after a number of lines.
class MemoryPrinterSink : public PrinterSink {
  public:
    void write_line(std::string_view line) override;
    void flush() override {}
    std::vector<std::string> lines;
    int fail_after = -1;  // lines accepted before failing; negative never fails
    int fail_errno = 0;
    int jobs_ended = 0;
};

// A factory whose sinks write into `target`, which the test keeps.
Printer::SinkFactory memory_printer(MemoryPrinterSink& target);

}  // namespace quarvel::console

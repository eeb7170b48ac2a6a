// The printer's sinks, chosen by the settings.
#include "shell/printer_setup.h"

#include "shell/session.h"

namespace quarvel::shell {
namespace {

// An empty setting falls back to the default name. A setting that starts with a bar has already
// returned by the time this is called.
std::string printer_file(const Settings& settings) {
    return settings.printer.empty() ? std::string(default_printer_file) : settings.printer;
}

}  // namespace

console::Printer::SinkFactory printer_sinks(data::FileSystem& fs, const Settings& settings,
                                            Log& log) {
    const std::string& setting = settings.printer;
    const console::Charset charset = settings.printer_charset;
    if (!setting.empty() && setting[0] == '|') {
        // The command text, without its bar, is copied into the factory, but the log is held by
        // reference and must outlive it.
        return [command = setting.substr(1), charset, &log] {
            return console::command_printer(command, charset, [&log](std::string_view said) {
                log.event(log.function(), "printer: " + std::string(said));
            });
        };
    }
    data::FileSystem::AppendOptions options;
    if (!setting.empty()) {
        options.follow_link = true;
        options.regular_only = false;
    }
    // The file is opened when the factory runs, not here. The path and options are copies, while
    // the file system must outlive the factory.
    return [&fs, path = printer_file(settings), options, charset] {
        return console::descriptor_printer(fs.open_append(path, options), charset);
    };
}

}  // namespace quarvel::shell

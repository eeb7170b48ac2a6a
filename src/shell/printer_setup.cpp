// The printer's sinks, chosen by the settings.
#include "shell/printer_setup.h"

#include "shell/session.h"

namespace quarvel::shell {

console::Printer::SinkFactory printer_sinks(data::FileSystem& fs, const Settings& settings,
                                            Log& log) {
    const std::string& setting = settings.printer;
    const console::Charset charset = settings.printer_charset;
    if (!setting.empty() && setting[0] == '|') {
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
    return [&fs, path = printer_target(settings), options, charset] {
        return console::descriptor_printer(fs.open_append(path, options), charset);
    };
}

std::string printer_target(const Settings& settings) {
    if (settings.printer.empty()) return default_printer_file;
    return settings.printer[0] == '|' ? settings.printer.substr(1) : settings.printer;
}

}  // namespace quarvel::shell

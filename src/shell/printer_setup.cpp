// The printer's sinks, chosen by the settings.
#include "shell/printer_setup.h"

#include "data/collection_files.h"
#include "data/failure.h"
#include "data/private_folder.h"
#include "shell/session.h"

namespace quarvel::shell {
namespace {

// An empty setting falls back to the default name. A setting that starts with a bar has already
// returned by the time this is called.
std::string printer_file(const Settings& settings) {
    return settings.printer.empty() ? std::string(default_printer_file) : settings.printer;
}

[[noreturn]] void refuse(const std::string& path, const std::string& use) {
    throw data::Error{data::error::path_access, 0, path,
                      "it is " + use + ", which printing never writes to"};
}

// Opens the printer file for the next job, unless it is, or would become, a file of the
// collection in the current folder: printed lines appended there would damage it, and no
// backup would know the collection changed.
int open_printer_file(data::FileSystem& fs, const std::string& path,
                      const data::FileSystem::AppendOptions& options,
                      const std::vector<std::string>& drives) {
    const data::CollectionFiles collection(fs, "", drives);
    const auto refused_name = [&] {
        if (auto use = collection.use_of(path)) refuse(path, *use);
        // A link the user set is followed: where it leads counts, by name too.
        if (options.follow_link && fs.kind(path) == data::FileKind::symlink) {
            if (auto use = collection.use_of(data::real_path(path))) refuse(path, *use);
        }
    };
    refused_name();
    const int fd = fs.open_append(path, options);
    try {
        if (auto use = collection.use_of(fs.open_identity(fd))) refuse(path, *use);
        refused_name();
    } catch (...) {
        fs.close(fd);
        throw;
    }
    return fd;
}

}  // namespace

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
    return [&fs, path = printer_file(settings), options, charset,
            drives = std::vector<std::string>{settings.drive_a, settings.drive_b}] {
        return console::descriptor_printer(open_printer_file(fs, path, options, drives), charset);
    };
}

}  // namespace quarvel::shell

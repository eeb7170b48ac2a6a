// The folders named by the environment, read once per question so a test can give its own.
#include "cli/places.h"

#include <cstdlib>

#include "cli/command_line.h"

namespace quarvel::cli {

Environment process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* v = std::getenv(std::string(name).c_str());
        if (v == nullptr || *v == '\0') return std::nullopt;
        return std::string(v);
    };
}

namespace {

std::string without_trailing_slashes(std::string folder) {
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

std::string data_home(const Environment& env) {
    // A relative value would make the folder depend on where the program was started.
    if (const auto xdg = env("XDG_DATA_HOME"); xdg && xdg->front() == '/')
        return without_trailing_slashes(*xdg);
    if (const auto home = env("HOME"); home && home->front() == '/')
        return without_trailing_slashes(*home) + "/.local/share";
    throw CommandError{status::io_error,
                       "no folder for the program's own files: set XDG_DATA_HOME or HOME to an "
                       "absolute folder"};
}

std::string data_folder(const Environment& env) {
    return data_home(env) + "/quarvel";
}

std::string backups_root(const Environment& env) {
    return data_home(env) + "/quarvel-backups";
}

std::string gates_folder(const Environment& env) {
    if (const auto xdg = env("XDG_STATE_HOME"); xdg && xdg->front() == '/')
        return without_trailing_slashes(*xdg) + "/quarvel/locks";
    if (const auto home = env("HOME"); home && home->front() == '/')
        return without_trailing_slashes(*home) + "/.local/state/quarvel/locks";
    return {};
}

std::string terminal_folder(const Environment& env,
                            const std::function<bool(const std::string& folder)>& holds_master) {
    if (holds_master(".")) return ".";
    if (const auto named = env("QUARVEL_DATA")) return *named;
    try {
        std::string usual = data_folder(env);
        if (holds_master(usual)) return usual;
    } catch (const CommandError&) {
        // No home folder: nowhere else to look.
    }
    return ".";
}

}  // namespace quarvel::cli

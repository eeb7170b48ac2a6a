// The one reading of the environment.
#include "data/settings.h"

#include <charconv>
#include <cstdlib>
#include <utility>

namespace quarvel::data {

Environment process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* v = std::getenv(std::string(name).c_str());
        if (v == nullptr || *v == '\0') return std::nullopt;
        return std::string(v);
    };
}

Environment fixed_environment(std::map<std::string, std::string, std::less<>> variables) {
    return [vars = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        if (it == vars.end() || it->second.empty()) return std::nullopt;
        return it->second;
    };
}

namespace {

std::optional<std::string> absolute(std::optional<std::string> folder) {
    if (folder && folder->front() == '/') return folder;
    return std::nullopt;
}

void read_backups_kept(const std::optional<std::string>& value, Settings& s) {
    if (!value) return;
    s.backups_text = *value;
    std::size_t n = 0;
    const char* end = value->data() + value->size();
    const auto [stop, ec] = std::from_chars(value->data(), end, n);
    if (ec != std::errc{} || stop != end) {
        s.backups_valid = false;
        return;
    }
    s.backups_kept = n;
}

}  // namespace

Settings read_settings(const Environment& env) {
    Settings s;
    s.drive_a = env("QUARVEL_DRIVE_A").value_or(default_drive_a);
    s.drive_b = env("QUARVEL_DRIVE_B").value_or(default_drive_b);
    s.printer = env("QUARVEL_PRINTER").value_or("");
    s.printer_charset = env("QUARVEL_PRINTER_CHARSET").value_or("");
    read_backups_kept(env("QUARVEL_BACKUPS"), s);
    s.named_collection = env("QUARVEL_DATA");
    s.data_home = absolute(env("XDG_DATA_HOME"));
    s.state_home = absolute(env("XDG_STATE_HOME"));
    s.home = absolute(env("HOME"));
    s.scratch_parent = absolute(env("TMPDIR")).value_or(default_scratch_parent);
    s.columns = env("COLUMNS");
    s.term = env("TERM");
    s.no_color = env("NO_COLOR").has_value();
    s.escape_delay = env("ESCDELAY");
    return s;
}

}  // namespace quarvel::data

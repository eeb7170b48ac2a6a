// The fact lines of a MANIFEST, read as strictly as its file lines: a hostile archive can put
// anything there, and only a known kind and a plain number are taken.
#include "backups/manifest_facts.h"

#include <algorithm>
#include <charconv>

namespace quarvel::backups {
namespace {

constexpr std::string_view fact_mark = "# ";
constexpr std::string_view kind_key = "kind: ";
constexpr std::string_view time_key = "time: ";

std::optional<std::int64_t> seconds_of(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    if (point != std::string_view::npos) {
        const std::string_view nanos = text.substr(point + 1);
        if (nanos.empty() || nanos.size() > 9 ||
            !std::all_of(nanos.begin(), nanos.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
    }
    std::int64_t seconds = 0;
    const auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
    if (ec != std::errc{} || end != whole.data() + whole.size() || whole.empty() ||
        whole.front() == '+')
        return std::nullopt;
    return seconds;
}

}  // namespace

bool is_fact_line(std::string_view line) {
    return line.starts_with(fact_mark);
}

ManifestFacts manifest_facts(std::string_view manifest) {
    ManifestFacts facts;
    for (std::size_t start = 0; start < manifest.size();) {
        std::size_t end = manifest.find('\n', start);
        if (end == std::string_view::npos) end = manifest.size();
        std::string_view line = manifest.substr(start, end - start);
        start = end + 1;
        if (!is_fact_line(line)) continue;
        line.remove_prefix(fact_mark.size());
        if (line.starts_with(kind_key) && !facts.kind) {
            const std::string_view kind = line.substr(kind_key.size());
            if (std::find(std::begin(backup_kind_names), std::end(backup_kind_names), kind) !=
                std::end(backup_kind_names))
                facts.kind = std::string(kind);
        } else if (line.starts_with(time_key) && !facts.time) {
            facts.time = seconds_of(line.substr(time_key.size()));
        }
    }
    return facts;
}

std::string fact_lines(const ManifestFacts& facts) {
    std::string lines;
    if (facts.kind) lines += std::string(fact_mark) + std::string(kind_key) + *facts.kind + "\n";
    if (facts.time)
        lines +=
            std::string(fact_mark) + std::string(time_key) + std::to_string(*facts.time) + "\n";
    return lines;
}

}  // namespace quarvel::backups

// Opening the coin file a function chose, and its closing.
#include "shell/coin_file.h"

#include "shell/selection.h"

namespace quarvel::shell {

OpenCoinFile::OpenCoinFile(Session& s, int selected_)
    : selected(selected_), fd(s.read_description(selected_)), headings(headings_of(fd)), s_(s) {
    s_.open_coin_file(slot, fd.file_name);
}

std::optional<OpenCoinFile> choose_coin_file(Session& s, std::string_view title) {
    const std::optional<int> selected = select_coin_file(s, title);
    if (!selected) return std::nullopt;
    return std::optional<OpenCoinFile>(std::in_place, s, *selected);
}

}  // namespace quarvel::shell

// Which records a search or a want list takes, matched on the code page 437 bytes with ASCII
// letters folded only, so what is found is what the screens show.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/records.h"
#include "exchange/coin_file.h"
#include "exchange/record_rows.h"

namespace quarvel::exchange {

struct Selection {
    // Code page 437; a record is taken when its date or variety holds it, or its file's
    // series or denomination does, ASCII letters in any case.
    std::string text;
    std::optional<int> grade_value_below;     // the grade's value below this, as the checklist
    std::optional<std::string> needed_below;  // the needed-coins list's rule, against this
    std::optional<float> face_value;          // only files of exactly this face value
    bool with_blank = false;                  // blank records too
};

// What a selected record is handed to: its file, the file's columns, the record's number
// from 1 and the record.
using SelectedRecord =
    std::function<void(const CoinFile&, const FileColumns&, int, const data::CoinRecord&)>;

// Every record of `f` that `s` takes, in record order; the file's columns are made only when
// one is.
void select_records(const CoinFile& f, const Selection& s, const SelectedRecord& visit);

// A grade limit as typed at the grade-limit question: two characters, digits and points, not
// above 71; one digit N is 0N. Returns the two characters; anything else is a usage error
// (exit status 2) naming `option`.
std::string read_grade_limit(const std::string& text, std::string_view option);
// A face value as the coin-file selection reads it: digits and ".", such as .5 or 25; else a
// usage error naming --face-value.
float read_face_value(const std::string& text);

}  // namespace quarvel::exchange

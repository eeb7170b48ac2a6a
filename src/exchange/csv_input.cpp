// Rows of a CSV by libcsv, each knowing the line it starts on, and the whole input read
// through the file-system seam.
#include "exchange/csv_input.h"

#include <csv.h>

#include <istream>
#include <iterator>

#include "data/failure.h"
#include "data/file_system.h"
#include "rules/escaped_name.h"

namespace quarvel::exchange {
namespace {

// Feeds libcsv line by line so every row knows the line it starts on.
class CsvReader {
  public:
    explicit CsvReader(CsvRows& rows) : rows_(rows) {
        csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI);
        // Blanks are data: a leading blank marks a blank record.
        csv_set_space_func(&parser_, [](unsigned char) { return 0; });
    }
    ~CsvReader() { csv_free(&parser_); }
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // False after a malformed line, which ends the reading.
    bool parse(std::string_view text) {
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        long line = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            ++line;
            std::size_t end = text.find('\n', pos);
            end = end == std::string_view::npos ? text.size() : end + 1;
            if (parser_.pstate == 0 && fields_.empty()) row_line_ = line;
            current_line_ = line;
            // A spreadsheet that saves Latin-1 gives bytes that are no UTF-8: say that, once
            // for the line, rather than what its fields would then fail.
            if (!rules::is_utf8(text.substr(pos, end - pos))) {
                rows_.problem(line, "", "not UTF-8: save the CSV as UTF-8");
                row_unreadable_ = true;
            }
            if (csv_parse(&parser_, text.data() + pos, end - pos, on_field, on_row, this) !=
                end - pos) {
                rows_.problem(line, "",
                              std::string("malformed CSV: ") + csv_strerror(csv_error(&parser_)));
                return false;
            }
            pos = end;
        }
        if (csv_fini(&parser_, on_field, on_row, this) != 0) {
            rows_.problem(row_line_, "", "malformed CSV: a quoted field is not closed");
            return false;
        }
        if (!seen_header_) rows_.problem(1, "", "no header row");
        return true;
    }

  private:
    static void on_field(void* s, std::size_t len, void* self) {
        auto* r = static_cast<CsvReader*>(self);
        r->fields_.emplace_back(static_cast<const char*>(s), len);
    }
    static void on_row(int, void* self) {
        auto* r = static_cast<CsvReader*>(self);
        if (!r->seen_header_) {
            r->rows_.header(r->row_line_, r->fields_, r->row_unreadable_);
            r->seen_header_ = true;
        } else if (!r->row_unreadable_) {
            r->rows_.row(r->row_line_, r->fields_);
        }
        r->row_unreadable_ = false;
        r->fields_.clear();
        r->row_line_ = r->current_line_ + 1;
    }

    CsvRows& rows_;
    csv_parser parser_{};
    std::vector<std::string> fields_;
    long row_line_ = 1, current_line_ = 1;
    bool seen_header_ = false;
    bool row_unreadable_ = false;  // a line of the row is not UTF-8, and already reported
};

}  // namespace

bool read_csv_rows(std::string_view text, CsvRows& rows) {
    CsvReader reader(rows);
    return reader.parse(text);
}

std::string read_input(data::FileSystem& fs, const std::string& input,
                       std::istream* standard_input) {
    if (input == "-") {
        if (standard_input == nullptr) throw data::Error{0, 0, {}, "no standard input"};
        return std::string(std::istreambuf_iterator<char>(*standard_input), {});
    }
    std::string text;
    int handle = -1;
    try {
        handle = fs.open_input(input);
        constexpr std::size_t chunk = 1 << 16;
        for (;;) {
            const std::size_t at = text.size();
            text.resize(at + chunk);
            const std::size_t got = fs.read_at(handle, at, text.data() + at, chunk);
            text.resize(at + got);
            if (got == 0) break;
        }
    } catch (data::Error& f) {
        if (handle >= 0) fs.close(handle);
        f.path = input;
        throw;
    }
    fs.close(handle);
    return text;
}

}  // namespace quarvel::exchange

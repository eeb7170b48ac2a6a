// The spreadsheet library writes its file and its scratch files by name, so it works in a
// folder of its own that this program made fresh and only its owner may enter. The library is
// opened only when a workbook is asked for (data/shared_library.h), and its own messages are
// kept off standard error: the failure is reported once, naming the user's path.
#include "exchange/workbook.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "collection/record_columns.h"
#include "collection/stats.h"
#include "collection/value_report.h"
#include "data/exit_status.h"
#include "data/failure.h"
#include "data/shared_library.h"
#include "data/standard_output.h"
#include "exchange/record_rows.h"
#include "rules/cp437_text.h"
#include "rules/grade_bands.h"

namespace quarvel::exchange {
namespace {

struct Xlsx {
    decltype(&::workbook_new_opt) workbook_new_opt;
    decltype(&::workbook_add_worksheet) add_worksheet;
    decltype(&::workbook_add_format) add_format;
    decltype(&::workbook_close) close;
    decltype(&::lxw_workbook_free) free;
    decltype(&::format_set_bold) set_bold;
    decltype(&::format_set_num_format) set_num_format;
    decltype(&::worksheet_write_string) write_string;
    decltype(&::worksheet_write_number) write_number;
    decltype(&::worksheet_freeze_panes) freeze_panes;
    decltype(&::worksheet_autofilter) autofilter;
    decltype(&::worksheet_set_column) set_column;
    decltype(&::lxw_strerror) strerror;
};

const Xlsx& lib() {
    static const Xlsx loaded = [] {
        try {
            static const data::SharedLibrary so(QUARVEL_XLSXWRITER_SONAME);
            Xlsx x{};
            const auto get = [&]<class F>(F*& slot, const char* name) {
                slot = reinterpret_cast<F*>(so.symbol(name));
            };
            get(x.workbook_new_opt, "workbook_new_opt");
            get(x.add_worksheet, "workbook_add_worksheet");
            get(x.add_format, "workbook_add_format");
            get(x.close, "workbook_close");
            get(x.free, "lxw_workbook_free");
            get(x.set_bold, "format_set_bold");
            get(x.set_num_format, "format_set_num_format");
            get(x.write_string, "worksheet_write_string");
            get(x.write_number, "worksheet_write_number");
            get(x.freeze_panes, "worksheet_freeze_panes");
            get(x.autofilter, "worksheet_autofilter");
            get(x.set_column, "worksheet_set_column");
            get(x.strerror, "lxw_strerror");
            return x;
        } catch (const data::LibraryMissing& e) {
            throw data::refusal(data::status::io_error,
                                std::string("the spreadsheet library: ") + e.what());
        }
    }();
    return loaded;
}

// A fresh folder of mode 0700 in the temporary folder, removed with whatever is left in it.
class ScratchFolder {
  public:
    ScratchFolder(data::FileSystem& fs, const std::string& beside) : fs_(fs) {
        std::random_device random;
        for (int attempt = 0;; ++attempt) {
            const std::string name = ".quarvel-xlsx-" + std::to_string(random());
            const std::string path = data::path_in(beside, name);
            try {
                fs_.create_private_folder(path);
                path_ = path;
                return;
            } catch (const data::Error& f) {
                if (f.number != data::error::file_exists || attempt == 20) {
                    throw data::refusal(data::status::io_error,
                                        "cannot make a scratch folder in " +
                                            (beside.empty() ? std::string(".") : beside) + ": " +
                                            data::reason(data::Error{f.number}));
                }
            }
        }
    }
    // Whatever is left goes, each step on its own, so one failure leaves as little as it can.
    // A scratch folder left behind holds nothing of the collection.
    ~ScratchFolder() {
        try {
            for (const std::string& name : fs_.list_folder(path_)) {
                try {
                    fs_.remove(data::path_in(path_, name));
                } catch (const data::Error&) {
                }
            }
        } catch (const data::Error&) {
        }
        try {
            fs_.remove_folder(path_);
        } catch (const data::Error&) {
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    data::FileSystem& fs_;
    std::string path_;
};

// The workbook, freed unwritten on every way out but a finished close.
class Workbook {
  public:
    // `shown` names the output in messages: the -o name (or the temporary folder the
    // workbook is made in for standard output), never a scratch name.
    Workbook(const std::string& file, const std::string& scratch, std::string shown)
        : x_(lib()), shown_(std::move(shown)) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;  // rows go to its scratch files as written
        options.tmpdir = const_cast<char*>(scratch.c_str());
        // A full sheet is some 650 MB of XML, well below what needs ZIP64, which some
        // spreadsheet programs read badly.
        options.use_zip64 = LXW_FALSE;
        book_ = x_.workbook_new_opt(file.c_str(), &options);
        if (!book_) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }
    ~Workbook() {
        if (book_) x_.free(book_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_worksheet* sheet(const char* name) {
        lxw_worksheet* s = x_.add_worksheet(book_, name);
        if (!s) fail(LXW_ERROR_CREATING_TMPFILE);
        return s;
    }
    lxw_format* format(const char* number_format, bool bold = false) {
        lxw_format* f = x_.add_format(book_);
        if (!f) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        if (number_format) x_.set_num_format(f, number_format);
        if (bold) x_.set_bold(f);
        return f;
    }
    void close() {
        lxw_workbook* book = book_;
        book_ = nullptr;
        errno = 0;
        const lxw_error e = x_.close(book);
        const int system = errno;
        if (e != LXW_NO_ERROR) fail(e, system);
    }
    // For a file the library could not make, write or finish, the system's reason (which the
    // library left in errno, as its own message shows) is the one a user can act on.
    [[noreturn]] void fail(lxw_error e, int system = 0) const {
        const bool file_error = e == LXW_ERROR_CREATING_XLSX_FILE ||
                                e == LXW_ERROR_CREATING_TMPFILE || e == LXW_ERROR_READING_TMPFILE ||
                                e == LXW_ERROR_ZIP_FILE_OPERATION || e == LXW_ERROR_ZIP_FILE_ADD ||
                                e == LXW_ERROR_ZIP_CLOSE;
        if (file_error && system != 0) {
            throw output_error(system, shown_);
        }
        throw data::refusal(data::status::io_error, shown_ + ": " + x_.strerror(e));
    }
    const Xlsx& x() const { return x_; }

  private:
    // First in, last out: the library prints from its first call to its last.
    data::SilencedStandardError quiet_;
    const Xlsx& x_;
    std::string shown_;
    lxw_workbook* book_ = nullptr;
};

// Cells of one sheet, row by row.
class Sheet {
  public:
    Sheet(Workbook& book, lxw_worksheet* sheet) : book_(book), sheet_(sheet) {}
    void text(lxw_row_t row, lxw_col_t col, const std::string& utf8, lxw_format* f = nullptr) {
        check(book_.x().write_string(sheet_, row, col, utf8.c_str(), f));
    }
    // A number as the CSV shows it; an empty cell for one that is not finite.
    void number(lxw_row_t row, lxw_col_t col, double v, lxw_format* f = nullptr) {
        if (std::isfinite(v)) check(book_.x().write_number(sheet_, row, col, v, f));
    }
    void amount(lxw_row_t row, lxw_col_t col, float v, lxw_format* f = nullptr) {
        number(row, col, collection::decimal_double(v), f);
    }
    // Money as the value report and stats print it, so the sheet's own sums of a column add
    // what they show.
    void money(lxw_row_t row, lxw_col_t col, float v, lxw_format* f) {
        number(row, col, collection::money_figure(v), f);
    }
    // A percentage as stats prints it, to a tenth.
    void tenths(lxw_row_t row, lxw_col_t col, float v, lxw_format* f) {
        if (!std::isfinite(v)) return;
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
        number(row, col, std::strtod(text, nullptr), f);
    }
    lxw_worksheet* get() const { return sheet_; }
    void check(lxw_error e) const {
        if (e != LXW_NO_ERROR) book_.fail(e);
    }

  private:
    Workbook& book_;
    lxw_worksheet* sheet_;
};

// The rows a sheet may hold below its header.
constexpr long most_rows = LXW_ROW_MAX - 1;

void write_series(Workbook& book, const collection::CollectionStats& totals, lxw_format* bold,
                  lxw_format* cents, lxw_format* tenths) {
    Sheet s(book, book.sheet("series"));
    std::vector<std::string> headings = {"denomination",  "series",       "files",       "records",
                                         "blank_records", "coins",        "cost",        "value",
                                         "gain",          "gain_percent", "average_cost"};
    for (std::string_view b : rules::grade_band_names) headings.emplace_back(b);
    headings.emplace_back("no_grade");
    for (std::size_t c = 0; c < headings.size(); ++c)
        s.text(0, static_cast<lxw_col_t>(c), headings[c], bold);
    std::vector<const collection::SeriesStats*> rows;
    for (const collection::SeriesStats& t : totals.series()) rows.push_back(&t);
    rows.push_back(&totals.total());
    lxw_row_t row = 0;
    for (const collection::SeriesStats* t : rows) {
        ++row;
        if (t != &totals.total()) s.text(row, 0, rules::cp437_to_utf8(t->denomination));
        s.text(row, 1, rules::cp437_to_utf8(t->series));
        s.number(row, 2, static_cast<double>(t->files));
        s.number(row, 3, static_cast<double>(t->records));
        s.number(row, 4, static_cast<double>(t->blank_records));
        s.number(row, 5, static_cast<double>(t->coins));
        // The table's figures: sums to the cent, the percentage to a tenth.
        s.money(row, 6, t->cost, cents);
        s.money(row, 7, t->value, cents);
        s.money(row, 8, t->value - t->cost, cents);
        s.tenths(row, 9, gain_percent(*t), tenths);
        s.money(row, 10, average_cost(*t), cents);
        for (std::size_t b = 0; b < t->bands.size(); ++b)
            s.number(row, static_cast<lxw_col_t>(11 + b), static_cast<double>(t->bands[b]));
    }
    s.check(book.x().set_column(s.get(), 0, 1, 24, nullptr));
    book.x().freeze_panes(s.get(), 1, 0);
}

// Record `number` of a coin file as row `at` of the coins sheet, in the CSV's columns.
void coin_row(Sheet& coins, lxw_row_t at, const FileColumns& columns, int number,
              const data::CoinRecord& r, lxw_format* cents) {
    for_each_cell(columns, number, r, [&](const Cell& cell) {
        const auto col = static_cast<lxw_col_t>(cell.index);
        switch (cell.column.written) {
            case collection::Written::text:
                // Texts stay texts, so 06 and a leading blank are kept as they are.
                coins.text(at, col, std::string(cell.utf8));
                return;
            case collection::Written::whole:
                coins.number(at, col, static_cast<double>(cell.value.whole));
                return;
            case collection::Written::number:
                coins.amount(at, col, cell.value.number);
                return;
            case collection::Written::money:
                coins.amount(at, col, cell.value.number, cents);
                return;
        }
    });
}

// The columns the table gives a width, each run of one width in one setting.
void set_widths(Workbook& book, const Sheet& coins) {
    const auto& columns = collection::record_columns;
    for (std::size_t c = 0; c < columns.size();) {
        std::size_t end = c + 1;
        while (end < columns.size() && columns[end].sheet_width == columns[c].sheet_width) ++end;
        if (columns[c].sheet_width != 0) {
            coins.check(book.x().set_column(coins.get(), static_cast<lxw_col_t>(c),
                                            static_cast<lxw_col_t>(end - 1),
                                            static_cast<double>(columns[c].sheet_width), nullptr));
        }
        c = end;
    }
}

}  // namespace

void write_workbook(ExportWalk& walk, const std::string& file, const std::string& folder,
                    const std::string& shown) {
    Workbook book(file, folder, shown);
    lxw_format* bold = book.format(nullptr, true);
    lxw_format* cents = book.format("0.00");
    lxw_format* tenths = book.format("0.0");
    Sheet coins(book, book.sheet("coins"));
    // The CSV's columns, in its order.
    const auto& headings = collection::record_columns;
    for (std::size_t c = 0; c < headings.size(); ++c)
        coins.text(0, static_cast<lxw_col_t>(c), std::string(headings[c].name), bold);
    collection::CollectionStats totals;
    long row = 0;
    for_each_exported_record(
        walk, [&](const CoinFile& f, const FileColumns&) { totals.add(f.description, f.records); },
        [&](const CoinFile&, const FileColumns& columns, int number, const data::CoinRecord& r) {
            if (++row > most_rows) {
                throw data::refusal(data::status::data_error,
                                    "a sheet holds at most " + std::to_string(most_rows) +
                                        " records; export some of the files, or use --format "
                                        "sqlite");
            }
            coin_row(coins, static_cast<lxw_row_t>(row), columns, number, r, cents);
        });
    book.x().freeze_panes(coins.get(), 1, 0);
    coins.check(book.x().autofilter(coins.get(), 0, 0, static_cast<lxw_row_t>(row),
                                    static_cast<lxw_col_t>(headings.size() - 1)));
    set_widths(book, coins);
    write_series(book, totals, bold, cents, tenths);
    book.close();
}

void stream_workbook(data::FileSystem& fs, const std::string& temporary, ExportWalk& walk,
                     std::size_t chunk, const std::function<void(std::string_view)>& write) {
    const ScratchFolder scratch(fs, temporary);
    const std::string file = data::path_in(scratch.path(), "export.xlsx");
    write_workbook(walk, file, scratch.path(), temporary);
    const int h = fs.open_read(file);
    try {
        std::vector<char> bytes(chunk);
        std::uint64_t at = 0;
        while (const std::size_t n = fs.read_at(h, at, bytes.data(), bytes.size())) {
            write(std::string_view(bytes.data(), n));
            at += n;
        }
    } catch (...) {
        fs.close(h);
        throw;
    }
    fs.close(h);
}

}  // namespace quarvel::exchange

// The spreadsheet library writes its file and its scratch files by name, so it works in a
// folder of its own that this program made fresh and only its owner may enter; the finished
// file is then moved into place as every -o file is. The library is opened only when a
// spreadsheet is asked for (data/shared_library.h).
#include "cli/spreadsheet.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <utility>

#include "cli/domain.h"
#include "cli/output.h"
#include "cli/rows.h"
#include "cli/totals.h"
#include "data/file_system.h"
#include "data/shared_library.h"
#include "rules/grade_bands.h"

namespace quarvel::cli {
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
            throw CommandError{status::io_error,
                               std::string("the spreadsheet library: ") + e.what()};
        }
    }();
    return loaded;
}

// A fresh folder of mode 0700 beside the output, removed with whatever is left in it.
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
            } catch (const data::Failure& f) {
                if (f.number != data::error::file_exists || attempt == 20) {
                    throw CommandError{status::io_error,
                                       "cannot make a scratch folder in " +
                                           (beside.empty() ? std::string(".") : beside) + ": " +
                                           failure_text(f.number)};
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
                } catch (const data::Failure&) {
                }
            }
        } catch (const data::Failure&) {
        }
        try {
            fs_.remove_folder(path_);
        } catch (const data::Failure&) {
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
    // `shown` names the output in messages: the -o name, never the scratch file.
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
        if (const lxw_error e = x_.close(book); e != LXW_NO_ERROR) fail(e);
    }
    [[noreturn]] void fail(lxw_error e) const {
        throw CommandError{status::io_error, "cannot write " + shown_ + ": " + x_.strerror(e)};
    }
    const Xlsx& x() const { return x_; }

  private:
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
    void amount(lxw_row_t row, lxw_col_t col, float v, lxw_format* f) {
        number(row, col, decimal_double(v), f);
    }
    // A figure as stats prints it, rounded to `decimals`, so the sheet's own sums of a
    // column add what the table shows.
    void rounded(lxw_row_t row, lxw_col_t col, float v, int decimals, lxw_format* f) {
        if (!std::isfinite(v)) return;
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(v));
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

void write_series(Workbook& book, const SeriesTotals& totals, lxw_format* bold, lxw_format* cents,
                  lxw_format* tenths) {
    Sheet s(book, book.sheet("series"));
    std::vector<std::string> headings = {"denomination",  "series",       "files",       "records",
                                         "blank_records", "coins",        "cost",        "value",
                                         "gain",          "gain_percent", "average_cost"};
    for (std::string_view b : rules::grade_band_names) headings.emplace_back(b);
    headings.emplace_back("no_grade");
    for (std::size_t c = 0; c < headings.size(); ++c)
        s.text(0, static_cast<lxw_col_t>(c), headings[c], bold);
    std::vector<const Totals*> rows;
    for (const Totals& t : totals.series()) rows.push_back(&t);
    rows.push_back(&totals.total());
    lxw_row_t row = 0;
    for (const Totals* t : rows) {
        ++row;
        if (t != &totals.total()) s.text(row, 0, cp437_to_utf8(t->denomination));
        s.text(row, 1, cp437_to_utf8(t->series));
        s.number(row, 2, static_cast<double>(t->files));
        s.number(row, 3, static_cast<double>(t->records));
        s.number(row, 4, static_cast<double>(t->blank_records));
        s.number(row, 5, static_cast<double>(t->coins));
        // The table's figures: sums to the cent, the percentage to a tenth.
        s.rounded(row, 6, t->cost, 2, cents);
        s.rounded(row, 7, t->value, 2, cents);
        s.rounded(row, 8, t->value - t->cost, 2, cents);
        s.rounded(row, 9, gain_percent(*t), 1, tenths);
        s.rounded(row, 10, average_cost(*t), 2, cents);
        for (std::size_t b = 0; b < t->bands.size(); ++b)
            s.number(row, static_cast<lxw_col_t>(11 + b), static_cast<double>(t->bands[b]));
    }
    s.check(book.x().set_column(s.get(), 0, 1, 24, nullptr));
    book.x().freeze_panes(s.get(), 1, 0);
}

// Where the scratch folder goes: beside the output, so the finished file is renamed into
// place on the same disk; for standard output, TMPDIR or /tmp.
std::string scratch_parent(const ExportOptions& o) {
    if (!o.output.empty()) return data::folder_of(o.output);
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp");
}

void copy_to(const Context& ctx, const std::string& path) {
    const int h = ctx.fs.open_read(path);
    try {
        std::vector<char> chunk(1 << 20);
        std::uint64_t at = 0;
        while (const std::size_t n = ctx.fs.read_at(h, at, chunk.data(), chunk.size())) {
            ctx.out.write(chunk.data(), static_cast<std::streamsize>(n));
            at += n;
        }
    } catch (...) {
        ctx.fs.close(h);
        throw;
    }
    ctx.fs.close(h);
    ctx.out.flush();
    if (!ctx.out) throw CommandError{status::io_error, "cannot write the output"};
}

// The finished file is renamed into place, which would replace a device or a FIFO with a
// regular file: those take the workbook through standard output instead.
void refuse_unplaceable(const Context& ctx, const std::string& output) {
    const data::FileKind kind = ctx.fs.kind(output);
    if (kind == data::FileKind::directory)
        throw CommandError{status::io_error, output + " is a folder"};
    if (kind == data::FileKind::other) {
        throw CommandError{status::io_error, output +
                                                 " is not a file; send the spreadsheet there "
                                                 "through standard output (> " +
                                                 output + ")"};
    }
}

// Record `number` of a coin file as row `at` of the coins sheet, in the CSV's columns.
void coin_row(Sheet& coins, lxw_row_t at, const FileColumns& columns, int number,
              const data::CoinRecord& r, lxw_format* cents) {
    // Texts stay texts, so 06 and a leading blank are kept as they are.
    coins.text(at, 0, columns.file);
    coins.text(at, 1, columns.denomination);
    coins.text(at, 2, columns.series);
    coins.number(at, 3, decimal_double(columns.face_value));
    coins.text(at, 4, columns.first_year);
    coins.number(at, 5, number);
    coins.text(at, 6, field_text(r.date.view()));
    coins.text(at, 7, field_text(r.variety.view()));
    coins.text(at, 8, grade_text(r.grade));
    coins.text(at, 9, std::string(rules::grade_band_name(rules::grade_value(r.grade.view()))));
    coins.number(at, 10, r.quantity);
    coins.amount(at, 11, r.value, cents);
    coins.amount(at, 12, r.cost, cents);
}

}  // namespace

void export_spreadsheet(const Context& ctx, const ExportOptions& options, ExportWalk& walk) {
    ExportOptions o = options;
    if (o.output == "-") o.output.clear();  // -o - is standard output
    if (!o.output.empty()) refuse_unplaceable(ctx, o.output);
    const ScratchFolder scratch(ctx.fs, scratch_parent(o));
    const std::string file = data::path_in(scratch.path(), "export.xlsx");
    {
        Workbook book(file, scratch.path(), o.output.empty() ? "the output" : o.output);
        lxw_format* bold = book.format(nullptr, true);
        lxw_format* cents = book.format("0.00");
        lxw_format* tenths = book.format("0.0");
        Sheet coins(book, book.sheet("coins"));
        // The CSV's columns, in its order.
        const std::vector<std::string_view> headings = {
            "file",    "denomination", "series",     "face_value", "first_year", "record", "date",
            "variety", "grade",        "grade_name", "quantity",   "value",      "cost"};
        for (std::size_t c = 0; c < headings.size(); ++c)
            coins.text(0, static_cast<lxw_col_t>(c), std::string(headings[c]), bold);
        SeriesTotals totals;
        long row = 0;
        for_each_exported_record(
            o, walk, [&](const CoinFile& f, const FileColumns&) { totals.add(f); },
            [&](const CoinFile&, const FileColumns& columns, int number,
                const data::CoinRecord& r) {
                if (++row > most_rows) {
                    throw CommandError{status::data_error,
                                       "a sheet holds at most " + std::to_string(most_rows) +
                                           " records; export some of the files, or use --format "
                                           "sqlite"};
                }
                coin_row(coins, static_cast<lxw_row_t>(row), columns, number, r, cents);
            });
        book.x().freeze_panes(coins.get(), 1, 0);
        coins.check(book.x().autofilter(coins.get(), 0, 0, static_cast<lxw_row_t>(row),
                                        static_cast<lxw_col_t>(headings.size() - 1)));
        coins.check(book.x().set_column(coins.get(), 1, 2, 22, nullptr));
        coins.check(book.x().set_column(coins.get(), 7, 7, 22, nullptr));
        write_series(book, totals, bold, cents, tenths);
        book.close();
    }
    if (o.output.empty()) {
        copy_to(ctx, file);
    } else {
        put_in_place(ctx, file, o.output);
    }
}

}  // namespace quarvel::cli

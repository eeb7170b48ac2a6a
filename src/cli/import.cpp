// Import reads the whole CSV and checks every row before it writes anything, so one bad
// row leaves the collection as it was. Rows are parsed by libcsv; the fields are held to
// what the screens can store, by the rules they share.
#include "cli/import.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cstring>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "backups/change_guard.h"
#include "cli/backup.h"
#include "cli/options.h"
#include "cli/replace.h"
#include "collection/add_records.h"
#include "collection/import_match.h"
#include "collection/record_columns.h"
#include "data/file_names.h"
#include "data/file_system.h"
#include "data/record_file.h"
#include "exchange/csv_input.h"
#include "exchange/record_rows.h"
#include "rules/cp437_text.h"
#include "rules/escaped_name.h"
#include "rules/imported_fields.h"
#include "rules/stored_fields.h"

namespace quarvel::cli {
namespace {

constexpr std::size_t max_reported = collection::ImportProblems::most_reported;
// The master file sort keeps at most this many descriptions with a face value above 0.
constexpr std::size_t most_coin_files = 1000;

// The length of a file of the collection, refused past what the program reads; 0 when it
// is missing.
std::uint64_t checked_length(const Context& ctx, const std::string& name) {
    const std::string path = data::path_in(ctx.data_dir, name);
    if (!regular_or_missing(ctx, path)) return 0;
    data::RecordFile f(ctx.fs, path, 1, data::Access::read_only);
    const std::uint64_t length = f.length();
    if (length > longest_file) throw CommandError{status::data_error, too_long_text(name)};
    return length;
}

// The first `count` records of a coin file of the collection; none when it is missing.
std::vector<data::CoinRecord> read_coin_records(const Context& ctx, const std::string& name,
                                                int count) {
    const std::string path = data::path_in(ctx.data_dir, name);
    if (!regular_or_missing(ctx, path)) return {};
    data::RecordFile f(ctx.fs, path, data::coin_record_size, data::Access::read_only);
    if (f.length() > longest_file) throw CommandError{status::data_error, too_long_text(name)};
    return data::read_coins(f, count);
}

using collection::ImportRead;
using collection::record_columns;
using collection::RecordColumn;

constexpr std::size_t column_count = collection::column_count;

// The column of the coin file a row names.
constexpr std::size_t file_column = [] {
    std::size_t c = 0;
    while (record_columns[c].read != ImportRead::file) ++c;
    return c;
}();

// One row's fields by column; nullopt where the header has no such column.
using RowFields = std::array<std::optional<std::string>, column_count>;

class Importer : public exchange::CsvRows {
  public:
    Importer(const Context& ctx, const ImportOptions& o, std::string source)
        : ctx_(ctx), o_(o), source_(std::move(source)), plan_(collection_as_found(), problems_) {
        if (!o_.into.empty()) {
            const std::optional<std::string> into = rules::utf8_to_cp437(o_.into);
            if (!into || !plan_.describes(*into)) {
                throw CommandError{status::data_error, "--into " + rules::escaped_text(o_.into) +
                                                           ": no description names this coin file"};
            }
            into_ = *into;
        }
    }

    void header(long line, const std::vector<std::string>& fields, bool unreadable) override {
        if (unreadable) {
            header_bad_ = true;
            return;
        }
        const std::size_t before = problems_.count();
        position_.fill(-1);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string& name = fields[i];
            std::size_t found = 0;
            while (found < column_count && record_columns[found].name != name) ++found;
            if (found == column_count) {
                problem(line, name, "not a column of the export");
            } else if (position_[found] >= 0) {
                problem(line, name, "named twice in the header");
            } else {
                position_[found] = static_cast<int>(i);
            }
        }
        // The record's own columns first, then the coin file's.
        for (const collection::ColumnOf of :
             {collection::ColumnOf::record, collection::ColumnOf::coin_file}) {
            for (std::size_t c = 0; c < column_count; ++c) {
                const RecordColumn& column = record_columns[c];
                if (column.of == of && position_[c] < 0 &&
                    collection::needed_in_header(column, !o_.into.empty()))
                    problem(line, std::string(column.name), "missing from the header");
            }
        }
        header_width_ = fields.size();
        header_bad_ = problems_.count() != before;
    }

    void row(long line, const std::vector<std::string>& fields) override {
        if (header_bad_) return;  // every row would only repeat what the header lacks
        if (fields.size() != header_width_) {
            problem(line, "",
                    "the row has " + std::to_string(fields.size()) + " fields, the header " +
                        std::to_string(header_width_));
            return;
        }
        RowFields f;
        for (std::size_t c = 0; c < column_count; ++c) {
            const int at = position_[c];
            if (at >= 0) f[c] = fields[static_cast<std::size_t>(at)];
        }
        const std::size_t before = problems_.count();
        collection::ImportedRow row;
        read_columns(line, f, collection::ColumnOf::record, row);
        const std::optional<std::string> file = row_file(line, f);
        if (!file) return;
        read_columns(line, f, collection::ColumnOf::coin_file, row);
        if (problems_.count() != before) return;
        plan_.place(line, *file, row.description, row.record);
    }

    void problem(long line, std::string column, std::string reason) override {
        problems_.add(line, std::move(column), std::move(reason));
    }

    // Names the new files, and writes unless a problem or a duplicate was found; the exit
    // status.
    int finish() {
        if (problems_.count() == 0) {
            require_room();
            plan_.name_new_files(ctx_.fs, ctx_.data_dir);
        }
        const std::size_t duplicates = o_.allow_duplicates ? 0 : plan_.duplicates().size();
        if (problems_.count() > 0 || duplicates > 0) return refuse(duplicates);
        std::size_t total = 0;
        for (const auto& t : plan_.targets()) total += t->added.size();
        // Said only once it is true: a failed write reports its failure instead. The
        // collection as it was is in a backup before anything is written.
        const bool changes = !o_.dry_run && total > 0;
        if (changes) {
            back_up_before_change(ctx_);
            write();
        }
        for (const auto& t : plan_.targets()) {
            if (t->added.empty()) continue;
            ctx_.out << (o_.dry_run ? "would add " : "added ") << t->added.size()
                     << (t->added.size() == 1 ? " record to " : " records to ")
                     << rules::escaped_name(t->name);
            if (t->is_new || t->by_description) {
                ctx_.out << (t->is_new ? " (new: " : " (by its description: ")
                         << exchange::field_text(t->description.denomination.view()) << ", "
                         << exchange::field_text(t->description.variety.view()) << ')';
            }
            ctx_.out << '\n';
        }
        if (o_.dry_run) {
            ctx_.out << total << (total == 1 ? " record" : " records")
                     << " checked; nothing written (--dry-run)\n";
            return status::ok;
        }
        ctx_.out << total << (total == 1 ? " record" : " records") << " imported into "
                 << rules::escaped_text(ctx_.folder_shown()) << '\n';
        if (changes) {
            ctx_.out.flush();
            back_up_after_change(ctx_, backups::MadeBy::import);
        }
        return status::ok;
    }

  private:
    collection::ImportCollection collection_as_found() const {
        checked_length(ctx_, data::master_file_name);
        collection::ImportCollection c;
        c.master = read_master(ctx_);
        c.folder_names = ctx_.fs.list_folder(ctx_.data_dir.empty() ? "." : ctx_.data_dir);
        c.drive_folders = o_.drive_folders;
        c.read_records = [&ctx = ctx_](const std::string& name, int count) {
            return read_coin_records(ctx, name, count);
        };
        return c;
    }

    int refuse(std::size_t duplicates) {
        const std::string source = rules::escaped_text(source_);
        for (const collection::ImportProblem& p : problems_.reported()) {
            ctx_.err << source << ':' << p.line << ": ";
            if (!p.column.empty()) ctx_.err << "column " << p.column << ": ";
            ctx_.err << p.reason << '\n';
        }
        if (problems_.count() > problems_.reported().size())
            ctx_.err << "... and " << problems_.count() - problems_.reported().size() << " more\n";
        for (std::size_t i = 0; i < duplicates && i < max_reported; ++i) {
            const collection::ImportDuplicate& d = plan_.duplicates()[i];
            ctx_.err << source << ':' << d.line << ": already in " << rules::escaped_name(d.file)
                     << " as record " << d.record << '\n';
        }
        if (duplicates > max_reported)
            ctx_.err << "... and " << duplicates - max_reported << " more\n";
        if (problems_.count() > 0) {
            note(ctx_) << problems_.count() << (problems_.count() == 1 ? " problem" : " problems")
                       << "; nothing written\n";
        }
        if (duplicates > 0) {
            note(ctx_) << duplicates << (duplicates == 1 ? " row is" : " rows are")
                       << " already in the collection; --allow-duplicates adds them again\n";
        }
        return status::data_error;
    }

    // The columns of `of` the row holds, each read as the table says into `row`; a field
    // refused is reported and left out.
    void read_columns(long line, const RowFields& f, collection::ColumnOf of,
                      collection::ImportedRow& row) {
        for (std::size_t c = 0; c < column_count; ++c) {
            const RecordColumn& column = record_columns[c];
            if (column.of != of || column.take == nullptr || !f[c]) continue;
            if (std::optional<collection::ImportedField> field = read_field(line, column, *f[c]))
                column.take(row, std::move(*field));
        }
    }

    std::optional<collection::ImportedField> read_field(long line, const RecordColumn& column,
                                                        const std::string& field) {
        collection::ImportedField got;
        got.as_written = field;
        switch (column.read) {
            case ImportRead::passed_over:
            case ImportRead::file:
                return std::nullopt;
            case ImportRead::text: {
                std::optional<std::string> t = text(line, column, field, column.width);
                if (!t) return std::nullopt;
                got.text = std::move(*t);
                return got;
            }
            case ImportRead::grade: {
                // Read at any width, so that "MS-65" can be read as the grade it is.
                const std::optional<std::string> t = text(line, column, field, std::string::npos);
                if (!t) return std::nullopt;
                std::optional<std::string> g =
                    read(line, column, field, rules::read_imported_grade(*t));
                if (!g) return std::nullopt;
                got.text = std::move(*g);
                return got;
            }
            case ImportRead::quantity: {
                const std::optional<std::int16_t> q =
                    read(line, column, field, rules::read_imported_quantity(field));
                if (!q) return std::nullopt;
                got.whole = *q;
                return got;
            }
            case ImportRead::real: {
                const std::optional<float> v =
                    read(line, column, field, rules::read_imported_real(field));
                if (!v) return std::nullopt;
                got.number = *v;
                return got;
            }
        }
        return std::nullopt;
    }

    // A text field converted to code page 437 and held to `width`.
    std::optional<std::string> text(long line, const RecordColumn& column, const std::string& field,
                                    std::size_t width) {
        const std::string name(column.name);
        // Checked before the conversion: a DEL byte and the glyph code page 437 keeps at
        // 127 are one byte there.
        if (rules::holds_control_byte(field)) {
            problem(line, name, "holds a control character");
            return std::nullopt;
        }
        std::optional<std::string> bytes = rules::utf8_to_cp437(field);
        if (!bytes) {
            problem(line, name, "text that code page 437 cannot hold");
            return std::nullopt;
        }
        if (bytes->size() > width) {
            problem(line, name, "longer than " + std::to_string(width) + " characters");
            return std::nullopt;
        }
        return bytes;
    }

    // A number field's reading; a refusal quotes what the row holds.
    template <class T>
    std::optional<T> read(long line, const RecordColumn& column, const std::string& field,
                          rules::Imported<T> got) {
        if (!got.value) {
            problem(line, std::string(column.name),
                    "\"" + rules::escaped_text(field) + "\": " + got.refusal);
        }
        return got.value;
    }

    // The coin file a row names, in code page 437: "" for none, the --into file with --into
    // (a row naming another file is a problem, nullopt), else a plain name of at most 8
    // characters.
    std::optional<std::string> row_file(long line, const RowFields& f) {
        std::string file = f[file_column].value_or("");
        if (!o_.into.empty()) {
            if (!file.empty() && rules::utf8_to_cp437(file) != into_) {
                problem(line, "file",
                        "\"" + rules::escaped_text(file) + "\" is not the --into file " +
                            rules::escaped_name(into_));
                return std::nullopt;
            }
            return into_;
        }
        if (file.empty()) return file;
        if (rules::holds_control_byte(file)) {
            problem(line, "file", "holds a control character");
            return std::nullopt;
        }
        std::optional<std::string> name = rules::utf8_to_cp437(file);
        if (!name || name->size() > rules::file_name_width || !data::is_plain_name(*name) ||
            name->back() == ' ' || name->front() == ' ') {
            problem(line, "file",
                    "\"" + rules::escaped_text(file) +
                        "\" is not a plain coin-file name of at most 8 characters");
            return std::nullopt;
        }
        return name;
    }

    // The master file sort, and with it Archive and Recall, takes at most 1000 coin files.
    void require_room() {
        if (plan_.new_files() == 0) return;
        const std::size_t kept = plan_.coin_files_after();
        if (kept > most_coin_files) {
            throw CommandError{status::data_error,
                               "would leave " + std::to_string(kept) +
                                   " coin files; the master file sort takes at most 1000"};
        }
    }

    // The whole-file design: every file's new contents built here, then all replaced in one
    // step that puts back what it had replaced when a later file fails.
    void write() {
        std::vector<FileWrite> writes;
        std::vector<std::uint8_t> master = read_collection_file(ctx_, data::master_file_name);
        const std::vector<std::uint8_t> old_master = master;
        collection::DescriptionPlaces places(plan_.master());
        for (const auto& t : plan_.targets()) {
            if (t->added.empty()) continue;
            FileWrite w;
            w.name = t->name;
            w.old_bytes = read_collection_file(ctx_, t->name);
            w.existed = ctx_.fs.exists(data::path_in(ctx_.data_dir, t->name));
            const std::size_t count =
                t->is_new ? 0 : static_cast<std::size_t>(t->description.record_count);
            w.bytes = collection::with_records_appended(w.old_bytes, count, t->added);
            data::FileDescription d = t->description;
            d.record_count = static_cast<std::int16_t>(count + t->added.size());
            const std::size_t place =
                t->is_new ? places.next() : static_cast<std::size_t>(t->master_index);
            if (t->is_new) d.file_name.assign(t->name);
            collection::put_description(master, place, d);
            writes.push_back(std::move(w));
        }
        FileWrite m;
        m.name = data::master_file_name;
        m.bytes = std::move(master);
        m.existed = true;
        m.old_bytes = old_master;
        writes.push_back(std::move(m));
        replace_files(ctx_, writes);
    }

    const Context& ctx_;
    const ImportOptions& o_;
    std::string source_;
    collection::ImportProblems problems_;
    collection::ImportPlan plan_;
    std::string into_;                          // --into as code page 437
    std::array<int, column_count> position_{};  // each column's field in the header
    std::size_t header_width_ = 0;
    bool header_bad_ = false;
};

}  // namespace

int run_import(const Context& ctx, const ImportOptions& options) {
    return run_command(ctx, [&] {
        const std::string text = exchange::read_input(ctx.fs, options.input, ctx.in);
        const auto lock = lock_collection(ctx);
        // Before the collection is read: a change a crash cut short is made whole or taken
        // back, so the import adds to a collection as it was or as it became.
        with_statuses([&] {
            backups::finish_cut_short_change(
                {ctx.data_dir, ctx.fs,
                 [&ctx](const std::string& line) { note(ctx) << line << '\n'; }});
        });
        Importer importer(ctx, options, options.input);
        exchange::read_csv_rows(text, importer);
        return importer.finish();
    });
}

Run setup_import(CLI::App& sub) {
    auto o = std::make_shared<ImportOptions>();
    sub.add_option("CSV", o->input, "a CSV file with the export's header, or - for stdin")
        ->required();
    sub.add_option("--into", o->into, "add every row to this described coin file")
        ->type_name("FILENAME");
    sub.add_flag("--dry-run", o->dry_run,
                 "check every row and say what would be written; write nothing");
    sub.add_flag("--allow-duplicates", o->allow_duplicates,
                 "add rows equal to records their coin file holds already");
    sub.footer(
        "All or nothing: one bad row and nothing is written; each is reported as FILE:LINE: column "
        "NAME: reason.\n"
        "Without --into the header names a file column, even when every row leaves it empty;\n"
        "a row with an empty file goes into the coin file its description matches.\n"
        "A row equal to a record already there stops the import (65) unless "
        "--allow-duplicates.\n"
        "Example: quarvel import --dry-run coins.csv\n"
        "Into a new collection: quarvel export | quarvel import --data NEW -\nSee quarvel(1).");
    return [o](Context& ctx) {
        const data::Settings settings = ctx.settings();
        o->drive_folders = {settings.drive_a, settings.drive_b};
        return run_import(ctx, *o);
    };
}

}  // namespace quarvel::cli

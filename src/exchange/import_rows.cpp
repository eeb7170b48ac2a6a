// Import reads the whole CSV and checks every row before it writes anything, so one bad row
// leaves the collection as it was. Rows come from libcsv; the fields are held to what the
// screens can store, by the rules they share.
#include "exchange/import_rows.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "collection/add_records.h"
#include "data/exit_status.h"
#include "data/failure.h"
#include "data/file_names.h"
#include "data/record_file.h"
#include "exchange/coin_file.h"
#include "exchange/record_rows.h"
#include "exchange/replace_files.h"
#include "rules/cp437_text.h"
#include "rules/escaped_name.h"
#include "rules/imported_fields.h"
#include "rules/stored_fields.h"

namespace quarvel::exchange {
namespace {

using collection::ImportedField;
using collection::ImportProblems;
using collection::ImportRead;
using collection::record_columns;
using collection::RecordColumn;

constexpr std::size_t column_count = collection::column_count;
// The master file sort keeps at most this many descriptions with a face value above 0.
constexpr std::size_t most_coin_files = 1000;

// The column of the coin file a row names.
constexpr std::size_t file_column = [] {
    std::size_t c = 0;
    while (record_columns[c].read != ImportRead::file) ++c;
    return c;
}();

// The first `count` records of a coin file of the collection; none when it is missing.
std::vector<data::CoinRecord> read_coin_records(data::FileSystem& fs, const std::string& dir,
                                                const std::string& name, int count) {
    const std::string path = data::path_in(dir, name);
    if (!regular_or_missing(fs, path)) return {};
    data::RecordFile f(fs, path, data::coin_record_size, data::Access::read_only);
    if (f.length() > longest_file) throw too_long(name);
    return data::read_coins(f, count);
}

// A text field converted to code page 437 and held to `width`.
std::optional<std::string> read_text(ImportProblems& problems, long line,
                                     const RecordColumn& column, const std::string& field,
                                     std::size_t width) {
    const std::string name(column.name);
    // Checked before the conversion: a DEL byte and the glyph code page 437 keeps at 127 are
    // one byte there.
    if (rules::holds_control_byte(field)) {
        problems.add(line, name, "holds a control character");
        return std::nullopt;
    }
    std::optional<std::string> bytes = rules::utf8_to_cp437(field);
    if (!bytes) {
        problems.add(line, name, "text that code page 437 cannot hold");
        return std::nullopt;
    }
    if (bytes->size() > width) {
        problems.add(line, name, "longer than " + std::to_string(width) + " characters");
        return std::nullopt;
    }
    return bytes;
}

// A number field's reading; a refusal quotes what the row holds.
template <class T>
std::optional<T> taken(ImportProblems& problems, long line, const RecordColumn& column,
                       const std::string& field, rules::Imported<T> got) {
    if (!got.value) {
        problems.add(line, std::string(column.name),
                     "\"" + rules::escaped_text(field) + "\": " + got.refusal);
    }
    return got.value;
}

// One field read as its column says; nullopt for a field refused (and reported) or one the
// column passes over.
std::optional<ImportedField> read_field(ImportProblems& problems, long line,
                                        const RecordColumn& column, const std::string& field) {
    ImportedField got;
    got.as_written = field;
    switch (column.read) {
        case ImportRead::passed_over:
        case ImportRead::file:
            return std::nullopt;
        case ImportRead::text: {
            std::optional<std::string> t = read_text(problems, line, column, field, column.width);
            if (!t) return std::nullopt;
            got.text = std::move(*t);
            return got;
        }
        case ImportRead::grade: {
            // Read at any width, so that "MS-65" can be read as the grade it is.
            const std::optional<std::string> t =
                read_text(problems, line, column, field, std::string::npos);
            if (!t) return std::nullopt;
            std::optional<std::string> g =
                taken(problems, line, column, field, rules::read_imported_grade(*t));
            if (!g) return std::nullopt;
            got.text = std::move(*g);
            return got;
        }
        case ImportRead::quantity: {
            const std::optional<std::int16_t> q =
                taken(problems, line, column, field, rules::read_imported_quantity(field));
            if (!q) return std::nullopt;
            got.whole = *q;
            return got;
        }
        case ImportRead::real: {
            const std::optional<float> v =
                taken(problems, line, column, field, rules::read_imported_real(field));
            if (!v) return std::nullopt;
            got.number = *v;
            return got;
        }
    }
    return std::nullopt;
}

}  // namespace

RowImport::RowImport(data::FileSystem& fs, std::string dir, const ImportChoices& choices,
                     const ReadMaster& read_master)
    : fs_(fs),
      dir_(std::move(dir)),
      choices_(choices),
      plan_(collection_as_found(read_master), problems_) {
    if (choices_.into.empty()) return;
    const std::optional<std::string> into = rules::utf8_to_cp437(choices_.into);
    if (!into || !plan_.describes(*into)) {
        throw data::refusal(data::status::data_error, "--into " +
                                                          rules::escaped_text(choices_.into) +
                                                          ": no description names this coin file");
    }
    into_ = *into;
}

collection::ImportCollection RowImport::collection_as_found(const ReadMaster& read_master) const {
    // The master file is held to the length the program reads before it is trusted.
    const std::string master = data::path_in(dir_, data::master_file_name);
    if (regular_or_missing(fs_, master) &&
        data::RecordFile(fs_, master, 1, data::Access::read_only).length() > longest_file)
        throw too_long(data::master_file_name);
    collection::ImportCollection c;
    c.master = read_master();
    c.folder_names = fs_.list_folder(dir_.empty() ? "." : dir_);
    c.drive_folders = choices_.drive_folders;
    c.read_records = [this](const std::string& name, int count) {
        return read_coin_records(fs_, dir_, name, count);
    };
    return c;
}

void RowImport::header(long line, const std::vector<std::string>& fields, bool unreadable) {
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
                collection::needed_in_header(column, !choices_.into.empty()))
                problem(line, std::string(column.name), "missing from the header");
        }
    }
    header_width_ = fields.size();
    header_bad_ = problems_.count() != before;
}

void RowImport::row(long line, const std::vector<std::string>& fields) {
    if (header_bad_) return;  // every row would only repeat what the header lacks
    const std::optional<RowFields> by_column =
        fields_by_column(line, fields, header_width_, position_, *this);
    if (!by_column) return;
    const RowFields& f = *by_column;
    const std::size_t before = problems_.count();
    collection::ImportedRow row;
    read_columns(line, f, collection::ColumnOf::record, row);
    const std::optional<std::string> file = row_file(line, f);
    if (!file) return;
    read_columns(line, f, collection::ColumnOf::coin_file, row);
    if (problems_.count() != before) return;
    plan_.place(line, *file, row.description, row.record);
}

void RowImport::problem(long line, std::string column, std::string reason) {
    problems_.add(line, std::move(column), std::move(reason));
}

// The columns of `of` the row holds, each read as the table says into `row`; a field refused
// is reported and left out.
void RowImport::read_columns(long line, const RowFields& f, collection::ColumnOf of,
                             collection::ImportedRow& row) {
    for (std::size_t c = 0; c < column_count; ++c) {
        const RecordColumn& column = record_columns[c];
        if (column.of != of || column.take == nullptr || !f[c]) continue;
        if (std::optional<ImportedField> field = read_field(problems_, line, column, *f[c]))
            column.take(row, std::move(*field));
    }
}

// The coin file a row names, in code page 437: "" for none, the --into file with --into (a
// row naming another file is a problem, nullopt), else a plain name of at most 8 characters.
std::optional<std::string> RowImport::row_file(long line, const RowFields& f) {
    std::string file = f[file_column].value_or("");
    if (!choices_.into.empty()) {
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

bool RowImport::check() {
    if (problems_.count() == 0) {
        require_room();
        plan_.name_new_files(fs_, dir_);
    }
    return problems_.count() == 0 && duplicates().empty();
}

// The master file sort, and with it Archive and Recall, takes at most 1000 coin files.
void RowImport::require_room() const {
    if (plan_.new_files() == 0) return;
    const std::size_t kept = plan_.coin_files_after();
    if (kept > most_coin_files) {
        throw data::refusal(data::status::data_error,
                            "would leave " + std::to_string(kept) +
                                " coin files; the master file sort takes at most 1000");
    }
}

std::span<const collection::ImportDuplicate> RowImport::duplicates() const {
    if (choices_.allow_duplicates) return {};
    return plan_.duplicates();
}

std::size_t RowImport::records() const {
    std::size_t total = 0;
    for (const auto& t : plan_.targets()) total += t->added.size();
    return total;
}

void RowImport::write() {
    std::vector<FileWrite> writes;
    std::vector<std::uint8_t> master = read_collection_file(fs_, dir_, data::master_file_name);
    const std::vector<std::uint8_t> old_master = master;
    collection::DescriptionPlaces places(plan_.master());
    for (const auto& t : plan_.targets()) {
        if (t->added.empty()) continue;
        FileWrite w;
        w.name = t->name;
        w.old_bytes = read_collection_file(fs_, dir_, t->name);
        w.existed = fs_.exists(data::path_in(dir_, t->name));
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
    replace_files(fs_, dir_, writes);
}

void write_problems(std::ostream& err, const std::string& source, const ImportProblems& problems,
                    const std::function<void(const std::string&)>& no_line) {
    for (const collection::ImportProblem& p : problems.reported()) {
        if (p.line == 0 && no_line) {
            no_line(p.reason);
            continue;
        }
        err << rules::escaped_text(source) << ':' << p.line << ": ";
        if (!p.column.empty()) err << "column " << rules::escaped_text(p.column) << ": ";
        err << p.reason << '\n';
    }
    if (problems.count() > problems.reported().size())
        err << "... and " << problems.count() - problems.reported().size() << " more\n";
}

void report_refused(std::ostream& err, const std::string& source, const RowImport& rows,
                    const std::function<void(const std::string&)>& note) {
    const ImportProblems& problems = rows.problems();
    write_problems(err, source, problems);
    const std::size_t duplicates = rows.duplicates().size();
    const std::size_t most = ImportProblems::most_reported;
    for (const collection::ImportDuplicate& d : rows.duplicates().first(std::min(duplicates, most)))
        err << rules::escaped_text(source) << ':' << d.line << ": already in "
            << rules::escaped_name(d.file) << " as record " << d.record << '\n';
    if (duplicates > most) err << "... and " << duplicates - most << " more\n";
    if (problems.count() > 0)
        note(std::to_string(problems.count()) + (problems.count() == 1 ? " problem" : " problems") +
             "; nothing written");
    if (duplicates > 0)
        note(std::to_string(duplicates) + (duplicates == 1 ? " row is" : " rows are") +
             " already in the collection; --allow-duplicates adds them again");
}

void report_added(std::ostream& out, const RowImport& rows, bool dry_run,
                  const std::string& folder) {
    for (const auto& t : rows.targets()) {
        if (t->added.empty()) continue;
        out << (dry_run ? "would add " : "added ") << t->added.size()
            << (t->added.size() == 1 ? " record to " : " records to ")
            << rules::escaped_name(t->name);
        if (t->is_new || t->by_description) {
            out << (t->is_new ? " (new: " : " (by its description: ")
                << field_text(t->description.denomination.view()) << ", "
                << field_text(t->description.variety.view()) << ')';
        }
        out << '\n';
    }
    const std::size_t total = rows.records();
    out << total << (total == 1 ? " record" : " records")
        << (dry_run ? " checked; nothing written (--dry-run)\n"
                    : " imported into " + rules::escaped_text(folder) + '\n');
}

}  // namespace quarvel::exchange

// Import reads the whole CSV and checks every row before it writes anything, so one bad
// row leaves the collection as it was. Rows are parsed by libcsv; the fields are held to
// what the screens can store, by the rules they share.
#include "cli/import.h"

#include <csv.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "cli/domain.h"
#include "cli/replace.h"
#include "cli/rows.h"
#include "collection/add_records.h"
#include "collection/new_files.h"
#include "collection/record_fields.h"
#include "data/file_names.h"
#include "data/file_system.h"
#include "data/record_file.h"
#include "rules/escaped_name.h"
#include "rules/stored_fields.h"

namespace quarvel::cli {
namespace {

using collection::RecordField;

constexpr std::size_t max_reported = 20;
// The longest file the program reads: a longer one is damage that check reports.
constexpr std::uint64_t longest_file = 2147483647;
// The master file sort keeps at most this many descriptions with a face value above 0.
constexpr std::size_t most_coin_files = 1000;

std::string too_long(const std::string& name) {
    return rules::escaped_name(name) + " is longer than 2147483647 bytes; see quarvel check";
}

// True for a regular file, false for a missing one; a link (dangling or not), a folder or a
// device is error 75: never followed, nor replaced by a file of the import's own.
bool regular_or_missing(const Context& ctx, const std::string& path) {
    const data::FileKind kind = ctx.fs.kind(path);
    if (kind == data::FileKind::missing) return false;
    if (kind != data::FileKind::regular) throw data::Failure{data::error::path_access, 0, path};
    return true;
}

// The length of a file of the collection, refused past what the program reads; 0 when it
// is missing.
std::uint64_t checked_length(const Context& ctx, const std::string& name) {
    const std::string path = data::path_in(ctx.data_dir, name);
    if (!regular_or_missing(ctx, path)) return 0;
    data::RecordFile f(ctx.fs, path, 1, data::Access::read_only);
    const std::uint64_t length = f.length();
    if (length > longest_file) throw CommandError{status::data_error, too_long(name)};
    return length;
}

// The whole file, read with its 64-bit length; refused past what the program reads.
std::vector<std::uint8_t> read_collection_file(const Context& ctx, const std::string& name) {
    const std::string path = data::path_in(ctx.data_dir, name);
    if (!regular_or_missing(ctx, path)) return {};
    data::RecordFile f(ctx.fs, path, 1, data::Access::read_only);
    const std::uint64_t length = f.length();
    if (length > longest_file) throw CommandError{status::data_error, too_long(name)};
    if (length == 0) return {};
    return f.read_block(1, static_cast<int>(length));
}

enum Column {
    c_file,
    c_denomination,
    c_series,
    c_face_value,
    c_first_year,
    c_record,
    c_date,
    c_variety,
    c_grade,
    c_grade_name,
    c_quantity,
    c_value,
    c_cost,
    column_count
};
constexpr std::array<std::string_view, column_count> column_names = {
    "file",    "denomination", "series",     "face_value", "first_year", "record", "date",
    "variety", "grade",        "grade_name", "quantity",   "value",      "cost"};

struct Problem {
    long line;
    std::string column;  // empty for a problem of the whole row
    std::string reason;
};

// A coin file the import writes to.
struct Target {
    std::string name;  // empty until an unnamed group gets its name
    bool is_new = false;
    int master_index = -1;  // existing: 0-based place in the master file
    data::FileDescription description;
    std::string face_value_text;  // as written, for the file-name rule
    std::vector<data::CoinRecord> added;
    bool limit_reported = false;
};

// The place of each description that names a file, its name, and the names two name.
struct Described {
    std::map<std::string, int> first;           // name: its first description, from 0
    std::map<std::string, std::string> folded;  // the name in capitals: the name
    std::map<std::string, int> second;          // name: a later description naming it
};

// One row's fields by column; nullopt where the header has no such column.
using RowFields = std::array<std::optional<std::string>, column_count>;

class Importer {
  public:
    Importer(const Context& ctx, const ImportOptions& o, std::string source)
        : ctx_(ctx), o_(o), source_(std::move(source)) {
        checked_length(ctx, data::master_file_name);
        master_ = read_master(ctx);
        for (std::size_t i = 0; i < master_.size(); ++i) {
            if (master_[i].names_no_file()) continue;
            const std::string name = master_[i].file_name.trimmed();
            if (!described_.first.emplace(name, static_cast<int>(i)).second) {
                described_.second.emplace(name, static_cast<int>(i));
            }
            described_.folded.emplace(data::folded_name(name), name);
        }
        folder_names_ = ctx.fs.list_folder(ctx.data_dir.empty() ? "." : ctx.data_dir);
        for (const std::string& n : folder_names_) folder_folded_.emplace(data::folded_name(n), n);
        if (!o_.into.empty()) {
            const std::optional<std::string> into = utf8_to_cp437(o_.into);
            if (!into || !described_.first.count(*into)) {
                throw CommandError{status::data_error, "--into " + rules::escaped_text(o_.into) +
                                                           ": no description names this coin file"};
            }
            into_ = *into;
        }
    }

    void header(long line, const std::vector<std::string>& fields, bool unreadable) {
        if (unreadable) {
            header_bad_ = true;
            return;
        }
        const std::size_t before = problem_count_;
        position_.fill(-1);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string& name = fields[i];
            int found = -1;
            for (int c = 0; c < column_count; ++c) {
                if (column_names[static_cast<std::size_t>(c)] == name) found = c;
            }
            if (found < 0) {
                problem(line, name, "not a column of the export");
            } else if (position_[static_cast<std::size_t>(found)] >= 0) {
                problem(line, name, "named twice in the header");
            } else {
                position_[static_cast<std::size_t>(found)] = static_cast<int>(i);
            }
        }
        std::vector<Column> needed = {c_date, c_variety, c_grade, c_quantity, c_value, c_cost};
        if (o_.into.empty()) {
            needed.insert(needed.end(),
                          {c_file, c_denomination, c_series, c_face_value, c_first_year});
        }
        for (Column c : needed) {
            if (position_[c] < 0)
                problem(line, std::string(column_names[c]), "missing from the header");
        }
        header_width_ = fields.size();
        header_bad_ = problem_count_ != before;
    }

    void row(long line, const std::vector<std::string>& fields) {
        if (header_bad_) return;  // every row would only repeat what the header lacks
        if (fields.size() != header_width_) {
            problem(line, "",
                    "the row has " + std::to_string(fields.size()) + " fields, the header " +
                        std::to_string(header_width_));
            return;
        }
        RowFields f;
        for (int c = 0; c < column_count; ++c) {
            const int at = position_[static_cast<std::size_t>(c)];
            if (at >= 0) f[static_cast<std::size_t>(c)] = fields[static_cast<std::size_t>(at)];
        }
        const std::size_t before = problem_count_;
        data::CoinRecord r;
        r.date.assign(text(line, f, c_date, collection::width_of(RecordField::date)).value_or(""));
        r.variety.assign(
            text(line, f, c_variety, collection::width_of(RecordField::variety)).value_or(""));
        // Read at any width, so that a three-character grade says what a grade may be.
        if (auto g = text(line, f, c_grade, std::string::npos)) {
            if (auto stored = rules::imported_grade(*g)) {
                r.grade.assign(*stored);
            } else {
                problem(line, "grade", "must be 2 characters, one digit 1 to 9, or empty");
            }
        }
        if (auto q = f[c_quantity]) r.quantity = quantity(line, *q).value_or(0);
        if (auto v = f[c_value]) r.value = real(line, "value", *v).value_or(0.0f);
        if (auto v = f[c_cost]) r.cost = real(line, "cost", *v).value_or(0.0f);
        Target* t = target(line, f);
        if (problem_count_ != before || t == nullptr) return;
        const int existing =
            t->is_new ? 0 : master_[static_cast<std::size_t>(t->master_index)].record_count;
        if (existing < 0 || existing > data::max_coin_records) {
            if (!t->limit_reported) {
                problem(line, "file",
                        rules::escaped_name(t->name) + " has a damaged record count (" +
                            std::to_string(existing) + "); nothing is added to it");
            }
            t->limit_reported = true;
            return;
        }
        if (existing + static_cast<int>(t->added.size()) >= data::max_coin_records) {
            if (!t->limit_reported) {
                problem(
                    line, "file",
                    (t->name.empty() ? std::string("the new file") : rules::escaped_name(t->name)) +
                        " would hold more than 1000 records");
            }
            t->limit_reported = true;
            return;
        }
        t->added.push_back(r);
    }

    void problem(long line, std::string column, std::string reason) {
        if (problems_.size() < max_reported)
            problems_.push_back({line, std::move(column), std::move(reason)});
        ++problem_count_;
    }

    // Names the unnamed groups and writes, unless a problem was found; the exit status.
    int finish() {
        if (problem_count_ == 0) {
            require_room();
            name_new_files();
        }
        if (problem_count_ > 0) {
            for (const Problem& p : problems_) {
                ctx_.err << rules::escaped_text(source_) << ':' << p.line << ": ";
                if (!p.column.empty()) ctx_.err << "column " << p.column << ": ";
                ctx_.err << p.reason << '\n';
            }
            if (problem_count_ > problems_.size()) {
                ctx_.err << "... and " << problem_count_ - problems_.size() << " more\n";
            }
            note(ctx_) << problem_count_ << (problem_count_ == 1 ? " problem" : " problems")
                       << "; nothing written\n";
            return status::data_error;
        }
        std::size_t total = 0;
        for (const auto& t : targets_) total += t->added.size();
        // Said only once it is true: a failed write reports its failure instead.
        if (!o_.dry_run && total > 0) write();
        for (const auto& t : targets_) {
            if (t->added.empty()) continue;
            ctx_.out << (o_.dry_run ? "would add " : "added ") << t->added.size()
                     << (t->added.size() == 1 ? " record to " : " records to ")
                     << rules::escaped_name(t->name);
            if (t->is_new) {
                ctx_.out << " (new: " << field_text(t->description.denomination.view()) << ", "
                         << field_text(t->description.variety.view()) << ')';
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
        return status::ok;
    }

  private:
    // A text column converted to code page 437 and held to its width.
    std::optional<std::string> text(long line, const RowFields& f, Column c, std::size_t width) {
        if (!f[c]) return std::nullopt;
        const std::string name(column_names[c]);
        // Checked before the conversion: a DEL byte and the glyph code page 437 keeps at
        // 127 are one byte there.
        if (rules::holds_control_byte(*f[c])) {
            problem(line, name, "holds a control character");
            return std::nullopt;
        }
        std::optional<std::string> bytes = utf8_to_cp437(*f[c]);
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

    std::optional<std::int16_t> quantity(long line, const std::string& s) {
        int v = 0;
        const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || res.ec == std::errc::invalid_argument || res.ptr != s.data() + s.size()) {
            problem(line, "quantity", "not a whole number: \"" + rules::escaped_text(s) + "\"");
            return std::nullopt;
        }
        if (res.ec == std::errc::result_out_of_range || v < -32768 || v > 32767) {
            problem(line, "quantity", rules::escaped_text(s) + " does not fit -32768 to 32767");
            return std::nullopt;
        }
        return static_cast<std::int16_t>(v);
    }

    std::optional<float> real(long line, const std::string& column, const std::string& s) {
        float v = 0;
        const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || res.ec == std::errc::invalid_argument || res.ptr != s.data() + s.size() ||
            s.find_first_of("iInN") != std::string::npos) {
            problem(line, column, "not a number: \"" + rules::escaped_text(s) + "\"");
            return std::nullopt;
        }
        if (res.ec == std::errc::result_out_of_range || !std::isfinite(v)) {
            problem(line, column, rules::escaped_text(s) + " does not fit single precision");
            return std::nullopt;
        }
        return v;
    }

    // The description fields a row gives, for a new file or for agreement with an old one.
    struct RowDescription {
        std::optional<std::string> denomination, series, first_year;
        std::optional<float> face_value;
    };

    RowDescription row_description(long line, const RowFields& f) {
        RowDescription d;
        d.denomination = text(line, f, c_denomination, rules::denomination_width);
        d.series = text(line, f, c_series, rules::series_width);
        d.first_year = text(line, f, c_first_year, rules::first_year_width);
        if (f[c_face_value]) d.face_value = real(line, "face_value", *f[c_face_value]);
        return d;
    }

    // Rows for a file must describe it as its description does.
    void agree(long line, const RowDescription& d, const Target& t) {
        const data::FileDescription& fd = t.description;
        auto differs = [&](const char* column, const std::string& shown) {
            problem(line, column,
                    "differs from the description of " + rules::escaped_name(t.name) + " (\"" +
                        rules::escaped_text(shown) + "\")");
        };
        if (d.denomination && data::FixedText<20>(*d.denomination) != fd.denomination) {
            differs("denomination", field_text(fd.denomination.view()));
        }
        if (d.series && data::FixedText<30>(*d.series) != fd.variety) {
            differs("series", field_text(fd.variety.view()));
        }
        if (d.first_year && data::FixedText<4>(*d.first_year) != fd.first_year) {
            differs("first_year", field_text(fd.first_year.view()));
        }
        if (d.face_value && !(*d.face_value == fd.face_value)) {
            differs("face_value", float_text(fd.face_value));
        }
    }

    // A new file's description; false when a field is missing or unusable.
    bool describe_new(long line, const RowDescription& d, const RowFields& f, Target& t) {
        if (!d.denomination || !d.series || !d.first_year || !d.face_value) return false;
        if (!(*d.face_value > 0.0f)) {
            problem(line, "face_value", "a new coin file needs a face value above 0");
            return false;
        }
        t.description.record_count = 0;
        t.description.denomination.assign(*d.denomination);
        t.description.variety.assign(*d.series);
        t.description.face_value = *d.face_value;
        t.description.first_year.assign(*d.first_year);
        t.face_value_text = *f[c_face_value];
        return true;
    }

    // The file a row names; with --into, a row naming another file is a problem (nullopt)
    // and one naming none or the same goes to the --into file, given here as "".
    std::optional<std::string> row_file(long line, const RowFields& f) {
        std::string file = f[c_file].value_or("");
        if (o_.into.empty()) return file;
        if (!file.empty() && utf8_to_cp437(file) != into_) {
            problem(line, "file",
                    "\"" + rules::escaped_text(file) + "\" is not the --into file " +
                        rules::escaped_name(into_));
            return std::nullopt;
        }
        return std::string();
    }

    // A file column as a coin-file name in code page 437; nullopt, reported, when it is not
    // a plain name of at most 8 characters.
    std::optional<std::string> plain_file_name(long line, const std::string& file) {
        if (rules::holds_control_byte(file)) {
            problem(line, "file", "holds a control character");
            return std::nullopt;
        }
        std::optional<std::string> name = utf8_to_cp437(file);
        if (!name || name->size() > rules::file_name_width || !data::is_plain_name(*name) ||
            name->back() == ' ' || name->front() == ' ') {
            problem(line, "file",
                    "\"" + rules::escaped_text(file) +
                        "\" is not a plain coin-file name of at most 8 characters");
            return std::nullopt;
        }
        return name;
    }

    // No file named: rows that agree in their description go to one new file.
    Target* group_target(long line, const RowDescription& d, const RowFields& f) {
        const std::string key = data::FixedText<20>(*d.denomination).str() +
                                data::FixedText<30>(*d.series).str() +
                                data::FixedText<4>(*d.first_year).str() +
                                std::to_string(std::bit_cast<std::uint32_t>(*d.face_value));
        auto it = by_group_.find(key);
        if (it != by_group_.end()) return it->second;
        const std::string& typed = *f[c_face_value];
        if (typed.empty() || typed.size() > 6 ||
            typed.find_first_not_of("0123456789.") != std::string::npos) {
            problem(line, "face_value",
                    "a new file's name is made from the face value as written: digits and \".\", "
                    "at most 6 characters");
            return nullptr;
        }
        auto t = std::make_unique<Target>();
        t->is_new = true;
        if (!describe_new(line, d, f, *t)) return nullptr;
        Target* raw = t.get();
        by_group_[key] = raw;
        targets_.push_back(std::move(t));
        return raw;
    }

    Target* target(long line, const RowFields& f) {
        const std::optional<std::string> file = row_file(line, f);
        if (!file) return nullptr;
        const std::size_t before = problem_count_;
        const RowDescription d = row_description(line, f);
        if (problem_count_ != before) return nullptr;
        if (!o_.into.empty()) return named_target(line, d, f, into_);
        if (file->empty()) return group_target(line, d, f);
        const std::optional<std::string> name = plain_file_name(line, *file);
        return name ? named_target(line, d, f, *name) : nullptr;
    }

    // A twin that differs only by case: on a folder that ignores case (a FAT medium) the two
    // names are one file, and the rows would land in the other one.
    bool case_twin(long line, const std::string& name) {
        const std::string folded = data::folded_name(name);
        auto twin = [&](const std::string& other, const char* where) {
            problem(line, "file",
                    rules::escaped_name(name) + " differs only by case from " +
                        rules::escaped_name(other) + where +
                        "; a folder that ignores case makes them one file");
            return true;
        };
        if (auto it = described_.folded.find(folded); it != described_.folded.end())
            return twin(it->second, ", which a description names");
        if (auto it = new_folded_.find(folded); it != new_folded_.end() && it->second != name)
            return twin(it->second, ", a new file of this import");
        if (auto it = folder_folded_.find(folded); it != folder_folded_.end() && it->second != name)
            return twin(it->second, " in the folder");
        return false;
    }

    Target* named_target(long line, const RowDescription& d, const RowFields& f,
                         const std::string& name) {
        const std::size_t before = problem_count_;
        auto it = by_name_.find(name);
        if (it != by_name_.end()) {
            agree(line, d, *it->second);
            return problem_count_ == before ? it->second : nullptr;
        }
        if (refused_.count(name)) return nullptr;
        auto t = std::make_unique<Target>();
        t->name = name;
        auto described = described_.first.find(name);
        if (described != described_.first.end()) {
            if (auto second = described_.second.find(name); second != described_.second.end()) {
                // Appending after one description's count would overwrite records the
                // other one counts.
                problem(line, "file",
                        rules::escaped_name(name) + " is named by descriptions " +
                            std::to_string(described->second + 1) + " and " +
                            std::to_string(second->second + 1) +
                            "; nothing is added to it; see quarvel check");
                refused_.insert(name);
                return nullptr;
            }
            t->master_index = described->second;
            t->description = master_[static_cast<std::size_t>(t->master_index)];
            checked_length(ctx_, name);
            agree(line, d, *t);
        } else {
            if (case_twin(line, name)) return nullptr;
            if (ctx_.fs.exists(data::path_in(ctx_.data_dir, name))) {
                problem(line, "file",
                        rules::escaped_name(name) +
                            " exists in the folder but no description names it; nothing is "
                            "written over it");
                return nullptr;
            }
            t->is_new = true;
            if (!describe_new(line, d, f, *t)) return nullptr;
            new_folded_.emplace(data::folded_name(name), name);
        }
        if (problem_count_ != before) return nullptr;
        Target* raw = t.get();
        by_name_[name] = raw;
        targets_.push_back(std::move(t));
        return raw;
    }

    // The master file sort, and with it Archive and Recall, takes at most 1000 coin files.
    void require_room() {
        std::size_t added = 0;
        for (const auto& t : targets_) added += t->is_new && !t->added.empty() ? 1 : 0;
        if (added == 0) return;
        std::size_t kept = added;
        for (const auto& d : master_) kept += d.face_value > 0.0f ? 1 : 0;
        if (kept > most_coin_files) {
            throw CommandError{status::data_error,
                               "would leave " + std::to_string(kept) +
                                   " coin files; the master file sort takes at most 1000"};
        }
    }

    // The file-name rule over the master file, the folder and the names this import gives,
    // in the order the new files first appear.
    void name_new_files() {
        collection::NewFileNames names(ctx_.fs, ctx_.data_dir, master_,
                                       collection::NewFileNames::CaseBlind{folder_names_});
        for (const auto& t : targets_) {
            if (t->is_new && !t->name.empty()) names.take(t->name, t->description.face_value);
        }
        for (auto& t : targets_) {
            if (!t->name.empty() || t->added.empty()) continue;
            std::optional<std::string> name =
                names.next(t->description.face_value, t->face_value_text);
            if (!name) {
                problem(0, "face_value",
                        "no file name is left for face value " +
                            float_text(t->description.face_value) + " (too many files)");
                continue;
            }
            t->name = data::FixedText<8>(*name).trimmed();
            by_name_[t->name] = t.get();
        }
    }

    // The whole-file design: every file's new contents built here, then all replaced in one
    // step that puts back what it had replaced when a later file fails.
    void write() {
        std::vector<FileWrite> writes;
        std::vector<std::uint8_t> master = read_collection_file(ctx_, data::master_file_name);
        const std::vector<std::uint8_t> old_master = master;
        collection::DescriptionPlaces places(master_);
        for (const auto& t : targets_) {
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
    std::string into_;  // --into as code page 437
    std::vector<data::FileDescription> master_;
    Described described_;
    std::vector<std::string> folder_names_;
    std::map<std::string, std::string> folder_folded_, new_folded_;
    std::set<std::string> refused_;
    std::array<int, column_count> position_{};
    std::size_t header_width_ = 0;
    bool header_bad_ = false;
    std::vector<std::unique_ptr<Target>> targets_;
    std::map<std::string, Target*> by_name_;
    std::map<std::string, Target*> by_group_;
    std::vector<Problem> problems_;
    std::size_t problem_count_ = 0;
};

// Feeds libcsv line by line so every row knows the line it starts on.
class CsvReader {
  public:
    explicit CsvReader(Importer& importer) : importer_(importer) {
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
                importer_.problem(line, "", "not UTF-8: save the CSV as UTF-8");
                row_unreadable_ = true;
            }
            if (csv_parse(&parser_, text.data() + pos, end - pos, on_field, on_row, this) !=
                end - pos) {
                importer_.problem(
                    line, "", std::string("malformed CSV: ") + csv_strerror(csv_error(&parser_)));
                return false;
            }
            pos = end;
        }
        if (csv_fini(&parser_, on_field, on_row, this) != 0) {
            importer_.problem(row_line_, "", "malformed CSV: a quoted field is not closed");
            return false;
        }
        if (!seen_header_) importer_.problem(1, "", "no header row");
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
            r->importer_.header(r->row_line_, r->fields_, r->row_unreadable_);
            r->seen_header_ = true;
        } else if (!r->row_unreadable_) {
            r->importer_.row(r->row_line_, r->fields_);
        }
        r->row_unreadable_ = false;
        r->fields_.clear();
        r->row_line_ = r->current_line_ + 1;
    }

    Importer& importer_;
    csv_parser parser_{};
    std::vector<std::string> fields_;
    long row_line_ = 1, current_line_ = 1;
    bool seen_header_ = false;
    bool row_unreadable_ = false;  // a line of the row is not UTF-8, and already reported
};

std::string read_input(const Context& ctx, const std::string& input) {
    if (input == "-") {
        if (ctx.in == nullptr) throw CommandError{status::io_error, "no standard input"};
        return std::string(std::istreambuf_iterator<char>(*ctx.in), {});
    }
    std::string text;
    int handle = -1;
    try {
        handle = ctx.fs.open_input(input);
        constexpr std::size_t chunk = 1 << 16;
        for (;;) {
            const std::size_t at = text.size();
            text.resize(at + chunk);
            const std::size_t got = ctx.fs.read_at(handle, at, text.data() + at, chunk);
            text.resize(at + got);
            if (got == 0) break;
        }
    } catch (const data::Failure& f) {
        if (handle >= 0) ctx.fs.close(handle);
        throw CommandError{status::io_error, f, rules::escaped_text(input)};
    }
    ctx.fs.close(handle);
    return text;
}

}  // namespace

int run_import(const Context& ctx, const ImportOptions& options) {
    return run_command(ctx, [&] {
        const std::string text = read_input(ctx, options.input);
        const auto lock = lock_collection(ctx);
        Importer importer(ctx, options, options.input);
        CsvReader reader(importer);
        reader.parse(text);
        return importer.finish();
    });
}

}  // namespace quarvel::cli

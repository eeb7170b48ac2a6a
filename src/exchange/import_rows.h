// quarvel import's engine: the rows of a CSV with the export's header read against the table
// of record columns, each field held to what the screens can store, every row placed in its
// coin file, and the new records written all at once (coin files first, master file last).
// Every row is checked before anything is written, so one bad row leaves the collection as
// it was. The front end reads the input, holds the lock, makes the automatic backups around
// the write and says what was found and done.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "collection/import_match.h"
#include "collection/record_columns.h"
#include "data/file_system.h"
#include "data/records.h"
#include "data/settings.h"
#include "exchange/csv_input.h"

namespace quarvel::exchange {

// What the user asked of an import.
struct ImportChoices {
    std::string into;               // --into: every row goes to this described coin file
    bool allow_duplicates = false;  // rows equal to records already there are added again
    // The drive-folder settings: a new coin file never takes one of these names.
    std::vector<std::string> drive_folders = {data::default_drive_a, data::default_drive_b};
};

class RowImport : public CsvRows {
  public:
    using ReadMaster = std::function<std::vector<data::FileDescription>()>;

    // Reads the collection in `dir` as it is found, its master file through `read_master`
    // once the file is held to the length the program reads. An --into that names no
    // described coin file is refused (65). `choices` must outlive this.
    RowImport(data::FileSystem& fs, std::string dir, const ImportChoices& choices,
              const ReadMaster& read_master);

    void header(long line, const std::vector<std::string>& fields, bool unreadable) override;
    void row(long line, const std::vector<std::string>& fields) override;
    void problem(long line, std::string column, std::string reason) override;

    // After the last row: when no problem was found, the room for new files is checked (65
    // past what the master file sort takes) and they are named. True when the rows may be
    // written: no problem, and no duplicate unless duplicates are allowed.
    bool check();
    const collection::ImportProblems& problems() const { return problems_; }
    // The rows already in the collection that stop the import; none when they are allowed.
    std::span<const collection::ImportDuplicate> duplicates() const;
    // The coin files the rows go to, and how many records they gain in all.
    const std::vector<std::unique_ptr<collection::ImportTarget>>& targets() const {
        return plan_.targets();
    }
    std::size_t records() const;

    // Every file's new contents built from the collection as it is, then all replaced in one
    // step that puts back what it had replaced when a later file fails.
    void write();

  private:
    using RowFields =
        std::array<std::optional<std::string>, collection::column_count>;  // nullopt: no column

    collection::ImportCollection collection_as_found(const ReadMaster& read_master) const;
    void read_columns(long line, const RowFields& f, collection::ColumnOf of,
                      collection::ImportedRow& row);
    std::optional<std::string> row_file(long line, const RowFields& f);
    void require_room() const;

    data::FileSystem& fs_;
    std::string dir_;
    const ImportChoices& choices_;
    collection::ImportProblems problems_;
    collection::ImportPlan plan_;
    std::string into_;                                      // --into as code page 437
    std::array<int, collection::column_count> position_{};  // each column's field in the header
    std::size_t header_width_ = 0;
    bool header_bad_ = false;
};

// The problems of the CSV `source` on `err` as import and revalue say them, the first ones
// only: "SOURCE:LINE: column NAME: REASON", then "... and N more". A problem of no line goes
// to `no_line` when it is given.
void write_problems(std::ostream& err, const std::string& source,
                    const collection::ImportProblems& problems,
                    const std::function<void(const std::string&)>& no_line = {});

// Why `rows` may not be written: the problems, then the rows already in the collection
// ("SOURCE:LINE: already in FILE as record N"), the first ones only, on `err`; their counts
// through `note`.
void report_refused(std::ostream& err, const std::string& source, const RowImport& rows,
                    const std::function<void(const std::string&)>& note);

// What each coin file gains ("added 3 records to 000010A2 (new: FIVE CENTS, ...)"), then the
// whole count, imported into `folder` or, for a dry run, only checked; on `out`.
void report_added(std::ostream& out, const RowImport& rows, bool dry_run,
                  const std::string& folder);

}  // namespace quarvel::exchange

// Where import's rows go: into the coin file a row names, or, for a row that names none, into
// the one coin file its description matches (a new file when none does, and the next file of
// that description when one is full); the limits a file holds to; the names of new files;
// and the rows the collection already holds, so an import run twice is caught. Nothing here
// writes: the command line reads the collection for it and writes what it plans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/file_system.h"
#include "data/records.h"
#include "data/settings.h"

namespace quarvel::collection {

// A record count the program can trust (0 to 1000); a damaged one is left to check.
bool usable_count(int count);

// Whether a description is of this denomination and series: texts compared after their
// trailing blanks are removed, case as stored.
bool describes_series(const data::FileDescription& d, std::string_view denomination,
                      std::string_view series);

struct ImportProblem {
    long line;           // of the CSV; 0 for a problem of the whole import
    std::string column;  // empty for a problem of the whole row
    std::string reason;
};

// The first problems found, and how many there were.
class ImportProblems {
  public:
    static constexpr std::size_t most_reported = 20;
    void add(long line, std::string column, std::string reason);
    std::size_t count() const { return count_; }
    const std::vector<ImportProblem>& reported() const { return reported_; }

  private:
    std::vector<ImportProblem> reported_;
    std::size_t count_ = 0;
};

// The description fields of a row in code page 437; nullopt for one the CSV has not (or one
// already refused and reported).
struct RowDescription {
    std::optional<std::string> denomination, series, first_year;
    std::optional<float> face_value;
    std::string face_value_text;  // as written: a new file's name is made from it
};

// What import is told of the collection it adds to.
struct ImportCollection {
    std::vector<data::FileDescription> master;
    std::vector<std::string> folder_names;  // the collection folder, as one listing gave it
    // The drive-folder settings (QUARVEL_DRIVE_A, QUARVEL_DRIVE_B, or their defaults).
    std::vector<std::string> drive_folders = {data::default_drive_a, data::default_drive_b};
    // The first `count` records of a described coin file; a failure throws.
    std::function<std::vector<data::CoinRecord>(const std::string& name, int count)> read_records;
};

// A coin file the import writes to.
struct ImportTarget {
    std::string name;  // empty until a new file of rows without a file is named
    bool is_new = false;
    bool by_description = false;  // rows without a file were matched to it
    int master_index = -1;        // an existing file's place in the master file, from 0
    data::FileDescription description;
    std::string face_value_text;  // as written, for the file-name rule
    std::vector<data::CoinRecord> added;
    bool limit_reported = false;
};

// A row equal to a record its coin file holds already.
struct ImportDuplicate {
    long line;
    std::string file;
    int record;  // from 1
};

class ImportPlan {
  public:
    ImportPlan(ImportCollection collection, ImportProblems& problems);
    ~ImportPlan();
    ImportPlan(const ImportPlan&) = delete;
    ImportPlan& operator=(const ImportPlan&) = delete;

    // Whether exactly this name (code page 437) is a file a description names.
    bool describes(const std::string& name) const;

    // One row's record, into the coin file `file` names (a plain name in code page 437), or
    // by its description when `file` is empty. Problems are reported with `line`.
    void place(long line, const std::string& file, const RowDescription& d,
               const data::CoinRecord& r);

    // The new coin files that get records, and how many coin files of a face value above 0
    // the master file then holds.
    std::size_t new_files() const;
    std::size_t coin_files_after() const;

    // Names the new files of rows without a file by the file-name rule, in the order they
    // first appear, over the master file, the folder and the names this import gives.
    void name_new_files(data::FileSystem& fs, const std::string& folder);

    const std::vector<data::FileDescription>& master() const { return c_.master; }
    const std::vector<std::unique_ptr<ImportTarget>>& targets() const { return targets_; }
    const std::vector<ImportDuplicate>& duplicates() const { return duplicates_; }

  private:
    struct Group;  // rows without a file that agree in their description
    struct Held;   // the records of a coin file, for finding duplicates

    ImportTarget* named_target(long line, const RowDescription& d, const std::string& name);
    static std::string group_key(const RowDescription& d);
    Group& open_group(long line, const std::string& key, const RowDescription& d);
    ImportTarget* group_target(long line, const std::string& key, const RowDescription& d);
    ImportTarget* new_group_file(long line, Group& g, const RowDescription& d);
    bool agrees(long line, const RowDescription& d, const ImportTarget& t);
    bool describe_new(long line, const RowDescription& d, ImportTarget& t);
    bool case_twin(long line, const std::string& name);
    bool drive_folder_name(long line, const std::string& name);
    bool has_room(long line, ImportTarget& t, bool report);
    const Held& held(const std::string& name, int count);
    void look_for_duplicate(long line, const std::vector<std::string>& files,
                            const data::CoinRecord& r);

    ImportCollection c_;
    ImportProblems& problems_;
    std::map<std::string, int> first_;           // name: its first description, from 0
    std::map<std::string, int> second_;          // name: a later description naming it
    std::map<std::string, std::string> folded_;  // a described name in capitals: the name
    std::map<std::string, std::string> folder_folded_, new_folded_;
    std::set<std::string> folder_exact_;
    std::set<std::string> refused_;
    std::vector<std::unique_ptr<ImportTarget>> targets_;
    std::map<std::string, ImportTarget*> by_name_;
    std::map<std::string, std::unique_ptr<Group>> groups_;
    std::map<std::string, std::unique_ptr<Held>> held_;
    std::vector<ImportDuplicate> duplicates_;
};

}  // namespace quarvel::collection

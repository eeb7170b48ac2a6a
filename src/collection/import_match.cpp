// Import's rows matched to coin files, and the records the collection already holds.
#include "collection/import_match.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>

#include "data/file_names.h"
#include "rules/escaped_name.h"
#include "rules/stored_fields.h"

namespace quarvel::collection {

namespace {

std::string shown(std::string_view cp437) {
    std::string_view s = cp437;
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return rules::escaped_name(s);
}

std::string number_text(float v) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// A record as it is stored, for comparing: -0 and 0 are one value.
std::string stored_key(data::CoinRecord r) {
    if (r.value == 0.0f) r.value = 0.0f;
    if (r.cost == 0.0f) r.cost = 0.0f;
    const auto bytes = r.encode();
    return std::string(bytes.begin(), bytes.end());
}

std::string_view without_trailing_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

bool usable_count(int count) {
    return count >= 0 && count <= data::max_coin_records;
}

bool describes_series(const data::FileDescription& d, std::string_view denomination,
                      std::string_view series) {
    return without_trailing_blanks(d.denomination.view()) ==
               without_trailing_blanks(denomination) &&
           without_trailing_blanks(d.variety.view()) == without_trailing_blanks(series);
}

void ImportProblems::add(long line, std::string column, std::string reason) {
    if (reported_.size() < most_reported)
        reported_.push_back({line, std::move(column), std::move(reason)});
    ++count_;
}

struct ImportPlan::Group {
    std::vector<std::string> matched;  // the described files of this description
    ImportTarget* current = nullptr;
    bool refused = false;
    data::FileDescription description;  // of the next new file when one is full
};

struct ImportPlan::Held {
    std::unordered_map<std::string, int> first;  // a stored record: its number, from 1
};

ImportPlan::ImportPlan(ImportCollection collection, ImportProblems& problems)
    : c_(std::move(collection)), problems_(problems) {
    for (std::size_t i = 0; i < c_.master.size(); ++i) {
        if (c_.master[i].names_no_file()) continue;
        const std::string name = c_.master[i].file_name.trimmed();
        if (!first_.emplace(name, static_cast<int>(i)).second)
            second_.emplace(name, static_cast<int>(i));
        folded_.emplace(data::folded_name(name), name);
    }
    for (const std::string& n : c_.folder_names) {
        folder_folded_.emplace(data::folded_name(n), n);
        folder_exact_.insert(n);
    }
}

ImportPlan::~ImportPlan() = default;

bool ImportPlan::describes(const std::string& name) const {
    return first_.count(name) != 0;
}

void ImportPlan::place(long line, const std::string& file, const RowDescription& d,
                       const data::CoinRecord& r) {
    if (file.empty()) {
        if (!d.denomination || !d.series || !d.first_year || !d.face_value) return;
        const std::string key = group_key(d);
        ImportTarget* t = group_target(line, key, d);
        if (t == nullptr) return;
        t->added.push_back(r);
        look_for_duplicate(line, groups_.at(key)->matched, r);
        return;
    }
    ImportTarget* t = named_target(line, d, file);
    if (t == nullptr || !has_room(line, *t, true)) return;
    t->added.push_back(r);
    if (!t->is_new) look_for_duplicate(line, {t->name}, r);
}

std::string ImportPlan::group_key(const RowDescription& d) {
    return data::FixedText<20>(*d.denomination).trimmed() + '\0' +
           data::FixedText<30>(*d.series).trimmed() + '\0' +
           data::FixedText<4>(*d.first_year).trimmed() + '\0' +
           std::to_string(std::bit_cast<std::uint32_t>(*d.face_value));
}

// The rows of a description not met before: the coin files it matches, and the one with
// room that takes them; a refused group says so once, for its first row.
ImportPlan::Group& ImportPlan::open_group(long line, const std::string& key,
                                          const RowDescription& d) {
    auto& g = *groups_.emplace(key, std::make_unique<Group>()).first->second;
    std::vector<std::string> with_room;
    for (const auto& fd : c_.master) {
        if (fd.names_no_file() || !describes_series(fd, *d.denomination, *d.series) ||
            without_trailing_blanks(fd.first_year.view()) !=
                without_trailing_blanks(*d.first_year) ||
            !(fd.face_value == *d.face_value)) {
            continue;
        }
        const std::string name = fd.file_name.trimmed();
        if (std::find(g.matched.begin(), g.matched.end(), name) != g.matched.end()) continue;
        if (g.matched.empty()) g.description = fd;
        g.matched.push_back(name);
        if (fd.record_count < data::max_coin_records) with_room.push_back(name);
    }
    if (with_room.size() > 1) {
        std::string names;
        for (std::size_t i = 0; i < with_room.size(); ++i) {
            names += (i == 0                      ? ""
                      : i + 1 == with_room.size() ? " and "
                                                  : ", ") +
                     rules::escaped_name(with_room[i]);
        }
        problems_.add(line, "file",
                      "empty, and " + names +
                          " have this description and room for more: use the file column to "
                          "choose");
        g.refused = true;
        return g;
    }
    if (with_room.size() == 1) {
        g.current = named_target(line, d, with_room.front());
        g.refused = g.current == nullptr;
        if (g.refused) return g;
        g.current->by_description = true;
    }
    // Every file of the description is read now: rows that go on to its next file are
    // compared with all of them.
    for (const std::string& name : g.matched) {
        const int place = first_.at(name);
        held(name, c_.master[static_cast<std::size_t>(place)].record_count);
    }
    return g;
}

ImportTarget* ImportPlan::group_target(long line, const std::string& key, const RowDescription& d) {
    auto found = groups_.find(key);
    Group& g = found == groups_.end() ? open_group(line, key, d) : *found->second;
    if (g.refused) return nullptr;
    if (g.current != nullptr) {
        if (has_room(line, *g.current, false)) return g.current;
        const bool damaged =
            !g.current->is_new &&
            !usable_count(
                c_.master[static_cast<std::size_t>(g.current->master_index)].record_count);
        if (damaged) {
            has_room(line, *g.current, true);  // said once, and left to check
            return nullptr;
        }
    }
    return new_group_file(line, g, d);
}

// The next file of a description: a new one, named by the rule when every row is placed.
ImportTarget* ImportPlan::new_group_file(long line, Group& g, const RowDescription& d) {
    auto t = std::make_unique<ImportTarget>();
    t->is_new = true;
    if (g.matched.empty() && g.current == nullptr) {
        const std::string& typed = d.face_value_text;
        if (typed.empty() || typed.size() > 6 ||
            typed.find_first_not_of("0123456789.") != std::string::npos) {
            problems_.add(line, "face_value",
                          "a new file's name is made from the face value as written: digits and "
                          "\".\", at most 6 characters");
            g.refused = true;
            return nullptr;
        }
        if (!describe_new(line, d, *t)) {
            g.refused = true;
            return nullptr;
        }
        g.description = t->description;
    } else {
        t->description = g.description;
        t->description.file_name = data::FixedText<8>();
        t->face_value_text = d.face_value_text;
    }
    t->description.record_count = 0;
    t->by_description = !g.matched.empty();
    g.current = t.get();
    targets_.push_back(std::move(t));
    return g.current;
}

bool ImportPlan::has_room(long line, ImportTarget& t, bool report) {
    const int existing =
        t.is_new ? 0 : c_.master[static_cast<std::size_t>(t.master_index)].record_count;
    if (!usable_count(existing)) {
        if (report && !t.limit_reported) {
            problems_.add(line, "file",
                          rules::escaped_name(t.name) + " has a damaged record count (" +
                              std::to_string(existing) + "); nothing is added to it");
        }
        t.limit_reported = t.limit_reported || report;
        return false;
    }
    if (existing + static_cast<int>(t.added.size()) < data::max_coin_records) return true;
    if (report && !t.limit_reported) {
        problems_.add(line, "file",
                      (t.name.empty() ? std::string("the new file") : rules::escaped_name(t.name)) +
                          " would hold more than 1000 records");
    }
    t.limit_reported = t.limit_reported || report;
    return false;
}

// Rows for a file must describe it as its description does.
bool ImportPlan::agrees(long line, const RowDescription& d, const ImportTarget& t) {
    const std::size_t before = problems_.count();
    const data::FileDescription& fd = t.description;
    auto differs = [&](const char* column, const std::string& text) {
        problems_.add(line, column,
                      "differs from the description of " + rules::escaped_name(t.name) + " (\"" +
                          text + "\")");
    };
    if (d.denomination && data::FixedText<20>(*d.denomination) != fd.denomination)
        differs("denomination", shown(fd.denomination.view()));
    if (d.series && data::FixedText<30>(*d.series) != fd.variety)
        differs("series", shown(fd.variety.view()));
    if (d.first_year && data::FixedText<4>(*d.first_year) != fd.first_year)
        differs("first_year", shown(fd.first_year.view()));
    if (d.face_value && !(*d.face_value == fd.face_value))
        differs("face_value", number_text(fd.face_value));
    return problems_.count() == before;
}

// A new file's description; false when a field is missing or unusable.
bool ImportPlan::describe_new(long line, const RowDescription& d, ImportTarget& t) {
    if (!d.denomination || !d.series || !d.first_year || !d.face_value) return false;
    if (!(*d.face_value > 0.0f)) {
        problems_.add(line, "face_value", "a new coin file needs a face value above 0");
        return false;
    }
    t.description.record_count = 0;
    t.description.denomination.assign(*d.denomination);
    t.description.variety.assign(*d.series);
    t.description.face_value = *d.face_value;
    t.description.first_year.assign(*d.first_year);
    t.face_value_text = d.face_value_text;
    return true;
}

// A twin that differs only by case: on a folder that ignores case (a FAT medium) the two
// names are one file, and the rows would land in the other one.
bool ImportPlan::case_twin(long line, const std::string& name) {
    const std::string folded = data::folded_name(name);
    auto twin = [&](const std::string& other, const char* where) {
        problems_.add(line, "file",
                      rules::escaped_name(name) + " differs only by case from " +
                          rules::escaped_name(other) + where +
                          "; a folder that ignores case makes them one file");
        return true;
    };
    if (auto it = folded_.find(folded); it != folded_.end())
        return twin(it->second, ", which a description names");
    if (auto it = new_folded_.find(folded); it != new_folded_.end() && it->second != name)
        return twin(it->second, ", a new file of this import");
    if (auto it = folder_folded_.find(folded); it != folder_folded_.end() && it->second != name)
        return twin(it->second, " in the folder");
    return false;
}

// A coin file named as a drive folder in the collection folder would take the drive's
// place: Archive could not make the folder, and a backup could not take both.
bool ImportPlan::drive_folder_name(long line, const std::string& name) {
    static constexpr const char* drives[] = {"A", "B"};
    for (std::size_t i = 0; i < c_.drive_folders.size() && i < 2; ++i) {
        const std::string& setting = c_.drive_folders[i];
        if (!data::is_plain_name(setting) ||
            data::folded_name(setting) != data::folded_name(name)) {
            continue;
        }
        problems_.add(line, "file",
                      rules::escaped_name(name) + " is the name of drive " + drives[i] +
                          "'s folder in the collection folder; give the coin file another name");
        return true;
    }
    return false;
}

ImportTarget* ImportPlan::named_target(long line, const RowDescription& d,
                                       const std::string& name) {
    if (auto it = by_name_.find(name); it != by_name_.end())
        return agrees(line, d, *it->second) ? it->second : nullptr;
    if (refused_.count(name)) return nullptr;
    auto t = std::make_unique<ImportTarget>();
    t->name = name;
    if (auto described = first_.find(name); described != first_.end()) {
        if (auto second = second_.find(name); second != second_.end()) {
            // Appending after one description's count would overwrite records the other one
            // counts.
            problems_.add(line, "file",
                          rules::escaped_name(name) + " is named by descriptions " +
                              std::to_string(described->second + 1) + " and " +
                              std::to_string(second->second + 1) +
                              "; nothing is added to it; see quarvel check");
            refused_.insert(name);
            return nullptr;
        }
        t->master_index = described->second;
        t->description = c_.master[static_cast<std::size_t>(t->master_index)];
        held(name, t->description.record_count);
        if (!agrees(line, d, *t)) return nullptr;
    } else {
        if (drive_folder_name(line, name) || case_twin(line, name)) return nullptr;
        if (folder_exact_.count(name)) {
            problems_.add(line, "file",
                          rules::escaped_name(name) +
                              " exists in the folder but no description names it; nothing is "
                              "written over it");
            return nullptr;
        }
        t->is_new = true;
        if (!describe_new(line, d, *t)) return nullptr;
        new_folded_.emplace(data::folded_name(name), name);
    }
    ImportTarget* raw = t.get();
    by_name_[name] = raw;
    targets_.push_back(std::move(t));
    return raw;
}

const ImportPlan::Held& ImportPlan::held(const std::string& name, int count) {
    auto found = held_.find(name);
    if (found != held_.end()) return *found->second;
    auto h = std::make_unique<Held>();
    // A damaged count is read as none: the file's length is still checked, and nothing
    // will be added to it.
    const std::vector<data::CoinRecord> records =
        c_.read_records(name, usable_count(count) ? count : 0);
    for (std::size_t i = 0; i < records.size(); ++i)
        h->first.emplace(stored_key(records[i]), static_cast<int>(i + 1));
    return *held_.emplace(name, std::move(h)).first->second;
}

void ImportPlan::look_for_duplicate(long line, const std::vector<std::string>& files,
                                    const data::CoinRecord& r) {
    const std::string key = stored_key(r);
    for (const std::string& name : files) {
        const auto h = held_.find(name);
        if (h == held_.end()) continue;
        if (auto at = h->second->first.find(key); at != h->second->first.end()) {
            duplicates_.push_back({line, name, at->second});
            return;
        }
    }
}

std::size_t ImportPlan::new_files() const {
    return static_cast<std::size_t>(
        std::count_if(targets_.begin(), targets_.end(),
                      [](const auto& t) { return t->is_new && !t->added.empty(); }));
}

std::size_t ImportPlan::coin_files_after() const {
    std::size_t kept = new_files();
    for (const auto& d : c_.master) kept += d.face_value > 0.0f ? 1 : 0;
    return kept;
}

void ImportPlan::name_new_files(data::FileSystem& fs, const std::string& folder) {
    data::NewFileNames names(fs, folder, c_.master, data::NewFileNames::CaseBlind{c_.folder_names});
    // A drive folder's name is never given to a coin file, whether the folder is there yet
    // or not.
    for (const std::string& drive : c_.drive_folders) {
        if (data::is_plain_name(drive) && drive.size() <= rules::file_name_width)
            names.take(drive, std::numeric_limits<float>::quiet_NaN());
    }
    for (const auto& t : targets_) {
        if (t->is_new && !t->name.empty()) names.take(t->name, t->description.face_value);
    }
    for (auto& t : targets_) {
        if (!t->name.empty() || t->added.empty()) continue;
        const std::optional<std::string> name =
            names.next(t->description.face_value, t->face_value_text);
        if (!name) {
            problems_.add(0, "face_value",
                          "no file name is left for face value " +
                              number_text(t->description.face_value) + " (too many files)");
            continue;
        }
        t->name = data::FixedText<8>(*name).trimmed();
        by_name_[t->name] = t.get();
    }
}

}  // namespace quarvel::collection

// The search of the master file and the data directory for a free coin-file name.
#include "data/file_names.h"

#include <cmath>
#include <span>

#include "data/failure.h"
#include "rules/file_name_rule.h"

namespace quarvel::data {

std::string folded_name(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

NewFileNames::NewFileNames(FileSystem& fs, std::string folder,
                           const std::vector<FileDescription>& descriptions,
                           std::optional<CaseBlind> case_blind)
    : fs_(fs), folder_(std::move(folder)) {
    if (case_blind) {
        folded_fields_.emplace();
        folded_folder_.emplace();
        for (const std::string& n : case_blind->folder_names) {
            folded_folder_->insert(folded_name(n));
            folder_exact_.insert(n);
        }
    }
    for (const auto& d : descriptions) {
        fields_.insert(d.file_name.str());
        if (folded_fields_) folded_fields_->insert(folded_name(d.file_name.trimmed()));
        // A face value that is not a number equals none; 0 and -0 are one.
        if (std::isnan(d.face_value)) continue;
        const float key = d.face_value == 0.0f ? 0.0f : d.face_value;
        // Plain text order over all 8 characters, trailing blanks included.
        auto [it, fresh] = greatest_.emplace(key, d.file_name.str());
        if (!fresh && d.file_name.view() > std::string_view(it->second))
            it->second = d.file_name.str();
    }
}

bool NewFileNames::folder_holds(const std::string& plain) {
    if (folded_folder_) {
        if (folded_folder_->count(folded_name(plain)) == 0) return false;
        if (folder_exact_.count(plain) == 0) return true;  // a twin that differs by case
    }
    const std::string path = path_in(folder_, plain);
    if (!fs_.exists(path)) return false;
    RecordFile existing(fs_, path, coin_record_size);
    return existing.length() > 0;
}

bool NewFileNames::taken(std::string_view name) {
    const FixedText<8> field(name);
    if (fields_.count(field.str()) != 0) return true;
    const std::string plain = field.trimmed();
    if (folded_fields_ && folded_fields_->count(folded_name(plain)) != 0) return true;
    return is_plain_name(plain) && folder_holds(plain);
}

void NewFileNames::take(std::string_view name, float face_value) {
    const FixedText<8> field(name);
    fields_.insert(field.str());
    if (folded_fields_) folded_fields_->insert(folded_name(field.trimmed()));
    if (std::isnan(face_value)) return;
    const float key = face_value == 0.0f ? 0.0f : face_value;
    auto [it, fresh] = greatest_.emplace(key, field.str());
    if (!fresh && field.view() > std::string_view(it->second)) it->second = field.str();
}

std::optional<std::string> NewFileNames::next(float face_value, std::string_view face_value_text) {
    std::optional<std::string> name;
    auto best = std::isnan(face_value) ? greatest_.end()
                                       : greatest_.find(face_value == 0.0f ? 0.0f : face_value);
    if (best != greatest_.end()) {
        name = rules::successor_name(best->second);
    } else {
        name = rules::first_name(face_value_text);
        if (!name) throw Error{error::illegal_function_call};
    }
    // A name typed by hand in another series, or a coin file left on the disk without a
    // description, must not be written over: step on to a name that is free.
    while (name && taken(*name)) name = rules::successor_name(*name);
    if (name) take(*name, face_value);
    return name;
}

std::optional<std::string> new_file_name(FileSystem& fs, RecordFile& master, int master_count,
                                         float face_value, std::string_view face_value_text) {
    // One read for the whole master file: the search runs on every create and merge.
    return NewFileNames(fs, "", read_descriptions(master, master_count))
        .next(face_value, face_value_text);
}

bool is_taken(FileSystem& fs, const std::vector<FileDescription>& descriptions,
              std::string_view name) {
    return NewFileNames(fs, "", descriptions).taken(name);
}

}  // namespace quarvel::data

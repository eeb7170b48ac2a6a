// The record-level field check over the stored-field rules.
#include "collection/record_fields.h"

#include "rules/stored_fields.h"

namespace quarvel::collection {

// Decides whether a typed or imported text may go into a record's field. Date and variety are
// limited by length alone, while the grade has a rule of its own.
std::size_t width_of(RecordField field) {
    switch (field) {
        case RecordField::date:
            return rules::date_width;
        case RecordField::variety:
            return rules::variety_width;
        case RecordField::grade:
            break;
    }
    return rules::grade_width;
}

bool fits(RecordField field, std::string_view entry) {
    // Length is not enough for a grade: a single character would be within the width yet is
    // refused.
    if (field == RecordField::grade) return rules::is_grade_entry(entry);
    return entry.size() <= width_of(field);
}

}  // namespace quarvel::collection

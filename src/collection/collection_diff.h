// What changed between two states of a collection: coin files added and removed, a
// description that names other coins, and per coin file the records added, removed, changed
// and blanked, as rows the command line prints as text, CSV or JSON lines.
//
// Coin files are matched by name (a name two descriptions give is matched occurrence by
// occurrence). Within a file records are matched by their contents, never by their numbers,
// so that a sort, which only moves records, changes nothing. Blank records hold no coin and
// take no part, except as what a record was blanked to. Step by step:
//   1. Records equal in all 40 bytes are the same record: a match of the two multisets, so
//      two equal records on one side match two on the other, first with first.
//   2. A record left over on the older side whose place (record number) holds a blank
//      record on the newer side was blanked there, as the change screen blanks one.
//   3. Records left over on both sides with the same date and variety are one record
//      changed (first with first, by record number); the row lists each field that differs.
//   4. Records left over at the same record number with the same date or the same variety
//      are one record changed in place (a retyped date or variety).
//   5. What is left is removed (older side) or added (newer side).
// A file whose records all match in step 1 but sit in other places, or whose blank records
// were dropped, is "sorted, no record changed": one row, never a row per record.
#pragma once

#include <string>
#include <vector>

#include "collection/snapshot.h"

namespace quarvel::collection {

enum class DiffKind {
    file_added,           // `records`: its record count
    file_removed,         // `records`: its record count in the older state
    description_changed,  // one row per changed field (denomination, series, face value,
                          // first year) of a file in both states
    file_changed,         // the summary of a file's record rows: the four counts
    file_sorted,          // the same records in other places, nothing else changed
    record_added,         // record: its number in the newer state
    record_removed,       // record: its number in the older state
    record_changed,       // one row per changed field; record: its number in the newer state
    record_blanked,       // record: its number (the same in both)
};

// A short lower-case name ("record_changed"), for the open formats.
std::string_view kind_name(DiffKind kind);
// Whether a row is about a whole coin file (what `quarvel backups` lists) rather than a
// record.
bool is_file_row(DiffKind kind);

// Every text is UTF-8, converted from code page 437 with trailing blanks cut.
struct DiffRow {
    DiffKind kind = DiffKind::file_changed;
    std::string file;         // the coin file's name
    std::string description;  // denomination and series, as the newer state describes it
                              // (the older for a removed file)
    int record = 0;           // record rows: see DiffKind
    // Record rows: the record as the newer state holds it (the older for removed and
    // blanked); money with two decimals, or NAN, INF, -INF.
    std::string date, variety, grade, quantity, cost, value;
    // description_changed and record_changed: which field, and its text before and after.
    std::string field, before, after;
    int records = 0;                                       // file_added and file_removed
    int added = 0, removed = 0, changed = 0, blanked = 0;  // file_changed
};

// The rows from `older` to `newer`: coin files in name order; for each, a description change
// first, then its summary (file_changed or file_sorted), then its record rows by record
// number, a removed record before the newer record of the same number. No rows: no change.
std::vector<DiffRow> diff_snapshots(const Snapshot& older, const Snapshot& newer);

// The rows as text lines, without newlines: a file line begins with "+ ", "- " or "~ ",
// a record line with two blanks; a change of several fields of one record or description
// is one line:
//   + 000010A2  DIME MERCURY  37 records
//   ~ 000005A1  FIVE CENTS JEFFERSON  series WARTIME -> JEFFERSON
//   ~ 000005A1  FIVE CENTS JEFFERSON  2 added, 1 changed, 1 blanked
//     000005A1  #12  1942-D  JEFFERSON  value 45.00 -> 4.50
//     000005A1  #13  1943-P  added: grade 65, quantity 1, cost 3.00, value 4.50
//   ~ 000005A2  FIVE CENTS BUFFALO  sorted, no record changed
std::vector<std::string> diff_lines(const std::vector<DiffRow>& rows);

// The damage of `state` that leaves part of it out of any comparison (a master file too long
// to count, a description naming no plain file name, a second description of one file), as
// "SHOWN: FILE: REASON" lines: a diff of it silently misses that part. The damage the diff
// reads past (a count past its file, a missing coin file, ...) is no part of it.
std::vector<std::string> parts_left_out(const Snapshot& state, const std::string& shown);

}  // namespace quarvel::collection

// A large collection for benchmarks: a master file and one full coin file per
// FileDescription, with fixed contents so runs can be compared.
#pragma once

#include <filesystem>
#include <string>

#include "data/records.h"

namespace quarvel::testing {

// The coin file name of FileDescription `file` (from 0): "L0000001" and on.
std::string large_collection_file_name(int file);
// The record the generator writes at position `record` (from 0) of coin file `file`.
data::CoinRecord large_collection_record(int file, int record);
// Writes COINMSTR with `files` FileDescriptions into `dir` (created if missing), each with a
// coin file of `records_per_file` records; existing files of those names are replaced.
void write_large_collection(const std::filesystem::path& dir, int files, int records_per_file);

// The collection benchmarks share: the folder QUARVEL_BENCH_COLLECTION names (made beforehand
// by make_large_collection), or else one of 1000 files of 1000 records written on first use
// into a temporary folder that is removed when the program ends.
const std::filesystem::path& bench_collection();

}  // namespace quarvel::testing

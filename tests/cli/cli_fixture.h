// A collection folder of its own for each command-line test, with the streams a subcommand
// writes to and a fault-injecting file system under it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "data/file_system.h"
#include "data/records.h"
#include "support/faulty_file_system.h"

namespace quarvel::testing {

class CliTest : public ::testing::Test {
  public:
    CliTest();
    ~CliTest() override;

    // A context on `folder` (the test's collection unless named), with fresh streams.
    cli::Context context(const std::filesystem::path& folder = {});
    void write_master(const std::vector<data::FileDescription>& descriptions,
                      const std::filesystem::path& folder = {});
    void write_coins(const std::string& name, const std::vector<data::CoinRecord>& records,
                     const std::filesystem::path& folder = {});
    void write_bytes(const std::filesystem::path& path, const std::string& bytes);
    std::string read_bytes(const std::filesystem::path& path) const;
    // Every file below `folder` with its bytes, to compare a folder before and after.
    std::map<std::string, std::string> snapshot(const std::filesystem::path& folder = {}) const;
    // A second collection folder, new as quarvel init makes it.
    std::filesystem::path empty_collection(const std::string& name);
    // FILE#RECORD of each row of a listing's CSV form (the export's columns), its header
    // line apart.
    static std::vector<std::string> rows_found(const std::string& csv);
    // What the sqlite3 shell prints for `sql` on the database `db`, one line per row.
    static std::string sqlite_shell(const std::string& db, const std::string& sql);

    std::filesystem::path root;  // removed at the end
    std::filesystem::path dir;   // the collection
    std::unique_ptr<data::FileSystem> real_fs;
    data::FaultyFileSystem fs;
    std::ostringstream out, err;
    std::istringstream in;
};

}  // namespace quarvel::testing

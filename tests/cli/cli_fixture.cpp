// The command-line fixture.
#include "cli/cli_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "data/collection_folder.h"

namespace quarvel::testing {

// Gives each test its own scratch tree and turns in-memory records into files there. The
// constructor makes root under the system's temporary folder, with a random number in its name,
// and the collection folder dir inside it; the destructor removes the whole tree. Helpers with a
// defaulted folder argument read an empty path as dir. fs wraps the file system that real_fs owns,
// so real_fs has to be declared first in the class.
CliTest::CliTest() : real_fs(data::make_posix_file_system()), fs(*real_fs) {
    std::random_device rd;
    root = std::filesystem::temp_directory_path() / ("quarvel-cli-" + std::to_string(rd()));
    dir = root / "collection";
    std::filesystem::create_directories(dir);
}

CliTest::~CliTest() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

cli::Context CliTest::context(const std::filesystem::path& folder) {
    // Earlier output is dropped here, so a test must read out and err before it asks for its next
    // context.
    out.str("");
    err.str("");
    return cli::Context{(folder.empty() ? dir : folder).string(), fs, out, err, &in};
}

void CliTest::write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string CliTest::read_bytes(const std::filesystem::path& path) const {
    std::ifstream f(path, std::ios::binary);
    // A file that can't be opened reads as an empty string, just like an empty file.
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void CliTest::write_master(const std::vector<data::FileDescription>& descriptions,
                           const std::filesystem::path& folder) {
    std::string bytes;
    for (const auto& d : descriptions) {
        const auto b = d.encode();
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    write_bytes((folder.empty() ? dir : folder) / "COINMSTR", bytes);
}

void CliTest::write_coins(const std::string& name, const std::vector<data::CoinRecord>& records,
                          const std::filesystem::path& folder) {
    std::string bytes;
    for (const auto& r : records) {
        const auto b = r.encode();
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    write_bytes((folder.empty() ? dir : folder) / name, bytes);
}

std::map<std::string, std::string> CliTest::snapshot(const std::filesystem::path& folder) const {
    std::map<std::string, std::string> files;
    const std::filesystem::path base = folder.empty() ? dir : folder;
    for (const auto& e : std::filesystem::recursive_directory_iterator(base)) {
        if (e.is_regular_file()) {
            // Keys are relative to base, so snapshots of two different folders can be compared.
            // Folders themselves are not recorded.
            files[std::filesystem::relative(e.path(), base).string()] = read_bytes(e.path());
        }
    }
    return files;
}

std::filesystem::path CliTest::empty_collection(const std::string& name) {
    const std::filesystem::path p = root / name;
    std::filesystem::create_directories(p);
    data::create_collection(fs, p.string());
    return p;
}

std::string CliTest::sqlite_shell(const std::string& db, const std::string& sql) {
    const std::string command = "sqlite3 '" + db + "' \"" + sql + "\"";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return "(no shell)";
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
    pclose(p);
    return text;
}

std::vector<std::string> CliTest::rows_found(const std::string& csv) {
    std::istringstream lines(csv);
    std::string line;
    std::vector<std::string> hits;
    // Drops the header line.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        // Splits at every comma with no regard for quotes, so a row needs at least six plain
        // fields: "a,b,c,d,e,7" gives "a#7".
        std::string field;
        while (std::getline(s, field, ',')) f.push_back(field);
        hits.push_back(f[0] + "#" + f[5]);
    }
    return hits;
}

}  // namespace quarvel::testing

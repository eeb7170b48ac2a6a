// One change of every kind to a small collection, as an undo makes it: a coin file that grows,
// one that shrinks, a new one, one removed, the master file, and the same in drive folder A.
// What the collection is before and after, file by file, and what it may be in between.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/collection_change.h"
#include "data/collection_check.h"
#include "support/harness.h"

namespace quarvel::testing {

class ChangeFixture : public SessionTest {
  protected:
    using Files = std::map<std::string, std::string>;

    static std::string text_of(const std::vector<data::FileDescription>& ds) {
        std::string out;
        for (const auto& d : ds) {
            const auto b = d.encode();
            out.append(b.begin(), b.end());
        }
        return out;
    }
    static std::string text_of(const std::vector<data::CoinRecord>& rs) {
        std::string out;
        for (const auto& r : rs) {
            const auto b = r.encode();
            out.append(b.begin(), b.end());
        }
        return out;
    }

    // The collection before: three coin files and one archived file.
    Files before_files() const {
        return {
            {"COINMSTR",
             text_of({description(12, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"),
                      description(5, "QUARTER", "STANDING LIBERTY", 25, "1916", "000025A2"),
                      description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")})},
            {"000025A1", text_of(numbered_coins(12, 1932))},
            {"000025A2", text_of(numbered_coins(5, 1916))},
            {"000001A1", text_of(numbered_coins(3, 1859))},
            {"A/COINMSTR.NDX",
             text_of({description(4, "HALF DOLLAR", "WALKING LIBERTY", 50, "1916", "000050A1")})},
            {"A/000050A1.NDX", text_of(numbered_coins(4, 1916))},
        };
    }
    // What the change puts (in this order) and removes.
    std::vector<std::pair<std::string, std::string>> puts() const {
        return {
            {"COINMSTR",
             text_of({description(14, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"),
                      description(2, "QUARTER", "STANDING LIBERTY", 25, "1916", "000025A2"),
                      description(6, "DIME", "MERCURY", 10, "1916", "000010A1")})},
            {"000025A1", text_of(numbered_coins(14, 1932))},
            {"000025A2", text_of(numbered_coins(2, 1916))},
            {"000010A1", text_of(numbered_coins(6, 1916))},
            {"A/COINMSTR.NDX",
             text_of({description(2, "NICKEL", "JEFFERSON", 5, "1938", "000005A1")})},
            {"A/000005A1.NDX", text_of(numbered_coins(2, 1938))},
        };
    }
    std::vector<std::string> removes() const { return {"000001A1", "A/000050A1.NDX"}; }

    Files after_files() const {
        Files f = before_files();
        for (const auto& [name, bytes] : puts()) f[name] = bytes;
        for (const auto& name : removes()) f.erase(name);
        return f;
    }

    // Empties the collection folder and writes the collection as it is before.
    void write_before() {
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            std::filesystem::remove_all(entry.path());
        std::filesystem::create_directory(dir / "A");
        for (const auto& [name, bytes] : before_files()) write_bytes(name, bytes);
    }

    void add_change(data::CollectionChange& c) const {
        for (const auto& [name, bytes] : puts())
            c.put(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        for (const auto& name : removes()) c.remove(name);
    }

    // Every name under the collection folder: a file's bytes, a link's target, a folder.
    static Files snapshot_of(const std::filesystem::path& top) {
        namespace fs = std::filesystem;
        Files out;
        if (!fs::exists(fs::symlink_status(top))) return out;
        for (auto it = fs::recursive_directory_iterator(top);
             it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = fs::relative(it->path(), top).string();
            const auto st = it->symlink_status();
            if (fs::is_symlink(st)) {
                out[name] = "link to " + fs::read_symlink(it->path()).string();
            } else if (fs::is_directory(st)) {
                out[name] = "folder";
            } else if (fs::is_regular_file(st)) {
                out[name] = read_file(it->path());
            } else {
                out[name] = "other";
            }
        }
        return out;
    }
    Files snapshot() const { return snapshot_of(dir); }
    // The collection as a snapshot shows it: its files and the drive folder A.
    static Files with_folders(Files f) {
        f["A"] = "folder";
        return f;
    }

    // In the middle of a change, each count of an index stays at or below what its file
    // holds, and every file an index names is there; what the check may find then is only a
    // coin file no description names yet or any more, or records past a count.
    std::string between_problem() const {
        auto posix = data::make_posix_file_system();
        for (const data::Finding& f : data::check_collection(*posix, "", {"A", "B"})) {
            if (f.kind == data::FindingKind::orphan_file ||
                f.kind == data::FindingKind::data_past_count)
                continue;
            return std::string(data::kind_name(f.kind)) + ": " + f.detail;
        }
        return {};
    }

    // Before or after, whole, once recover_change has run; a text saying how not otherwise.
    std::string judge(const std::string& when, bool* was_after = nullptr) {
        const Files now = snapshot();
        if (now == with_folders(before_files())) return {};
        if (now == with_folders(after_files())) {
            if (was_after) *was_after = true;
            return {};
        }
        std::string why = when + ": neither before nor after:";
        for (const auto& [name, bytes] : now) {
            const auto b = with_folders(before_files()), a = with_folders(after_files());
            const auto in_b = b.find(name), in_a = a.find(name);
            if ((in_b == b.end() || in_b->second != bytes) &&
                (in_a == a.end() || in_a->second != bytes))
                why += " " + name;
        }
        return why;
    }

  private:
    static std::string read_file(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

}  // namespace quarvel::testing

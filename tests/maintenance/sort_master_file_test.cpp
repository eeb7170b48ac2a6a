// The master file sort: packing, order by file-name stem then year, the backup's life, the
// size limit, and what a failing disk leaves behind.
#include "maintenance/sort_master_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data/failure.h"
#include "data/record_file.h"
#include "shell/main_menu.h"
#include "support/harness.h"
#include "support/power_cut.h"

namespace quarvel::testing {
namespace {

std::string bytes_of(const std::vector<data::FileDescription>& ds) {
    std::string out;
    for (const auto& d : ds) {
        auto b = d.encode();
        out.append(b.begin(), b.end());
    }
    return out;
}

class SortMasterFileTest : public SessionTest {
  protected:
    void sort() {
        open_master();
        ASSERT_TRUE(run(maintenance::sort_master_file));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& d : read_master()) out.push_back(d.file_name.str());
        return out;
    }
};

TEST_F(SortMasterFileTest, PacksBlanksAndNegativeAndSortsByStem) {
    auto negative = description(2, "ODD", "NEGATIVE", -1, "1900", "000001A3");
    write_master({description(4, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"),
                  data::FileDescription::blank(),
                  description(7, "CENT", "LINCOLN", 1, "1909", "000001A2"), negative,
                  description(3, "CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                  data::FileDescription::blank(), data::FileDescription::blank()});
    sort();
    EXPECT_EQ(names(), (std::vector<std::string>{"000001A1", "000001A2", "000025A1"}));
    EXPECT_EQ(read_bytes(data::master_file_name).size(), 3 * data::description_size);
    EXPECT_EQ(s.master_count, 3);
    EXPECT_TRUE(s.is_open(shell::Slot::master));
    // Kept records are whole: every field survives.
    EXPECT_EQ(read_master()[1], description(7, "CENT", "LINCOLN", 1, "1909", "000001A2"));
    EXPECT_FALSE(exists("COINMSTR.BAK"));
    EXPECT_FALSE(exists("COINMSTR.NEW"));
}

// The screen is cleared at the end: this file system looks at it when the new master file
// is renamed in.
struct Snapshot : data::FaultyFileSystem {
    Snapshot(data::FileSystem& inner, console::Console& c) : FaultyFileSystem(inner), con(c) {}
    void rename(const std::string& from, const std::string& to) override {
        if (to == data::master_file_name) seen = con.screen();
        FaultyFileSystem::rename(from, to);
    }
    console::Console& con;
    console::ScreenBuffer seen;
};

// Looks at the folder when the sorted master file is renamed into place; can refuse second
// names for a file, as a file system without hard links does.
struct AtTheRename : data::FaultyFileSystem {
    using FaultyFileSystem::FaultyFileSystem;
    void link(const std::string& existing, const std::string& new_name) override {
        if (refuse_links) data::fail_with_errno(EPERM, new_name);
        FaultyFileSystem::link(existing, new_name);
    }
    void rename(const std::string& from, const std::string& to) override {
        if (to == data::master_file_name) {
            master_there = std::filesystem::exists(data::master_file_name);
            std::ifstream in("COINMSTR.BAK", std::ios::binary);
            backup.assign(std::istreambuf_iterator<char>(in), {});
        }
        FaultyFileSystem::rename(from, to);
    }
    bool refuse_links = false;
    bool master_there = false;
    std::string backup;
};

// While the sorted file is written the old one is there twice: as COINMSTR, which is never
// missing, and as COINMSTR.BAK, a second name of it or, without second names, a copy.
TEST_F(SortMasterFileTest, TheBackupHoldsTheOldFileAndTheMasterIsNeverMissing) {
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "links refused" : "links");
        const std::vector<data::FileDescription> old{
            description(4, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"),
            data::FileDescription::blank(),
            description(3, "CENT", "INDIAN HEAD", 1, "1859", "000001A1")};
        write_master(old);
        CallLog log(*real_fs);
        AtTheRename watching(log);
        watching.refuse_links = refuse;
        shell::Session watched(con, printer, clock, watching);
        watched.open_master();
        watched.master_count = 3;
        maintenance::sort_master_file(watched);
        EXPECT_TRUE(watching.master_there);
        EXPECT_EQ(watching.backup, bytes_of(old));
        EXPECT_EQ(read_bytes(data::master_file_name), bytes_of({old[2], old[0]}));
        EXPECT_FALSE(exists("COINMSTR.BAK"));
        EXPECT_FALSE(exists("COINMSTR.NEW"));
        EXPECT_EQ(watched.master_count, 2);
        // One full write and its flush; a second only for the copy.
        const auto count = [&](const std::string& prefix) {
            return std::count_if(log.calls.begin(), log.calls.end(),
                                 [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
        };
        const std::ptrdiff_t full_writes = refuse ? 2 : 1;
        EXPECT_EQ(count("create "), full_writes);
        EXPECT_EQ(count("write "), full_writes);
        EXPECT_EQ(count("flush "), full_writes);
    }
}

TEST_F(SortMasterFileTest, SameStemOrderedByYearNotByLastTwoCharacters) {
    write_master({description(1, "CENT", "LINCOLN WHEAT", 1, "1938", "000001A1"),
                  description(1, "CENT", "LINCOLN", 1, "1909", "000001A2")});
    Snapshot snapshot(*real_fs, con);
    shell::Session watched(con, printer, clock, snapshot);
    watched.open_master();
    watched.master_count = 2;
    maintenance::sort_master_file(watched);
    EXPECT_EQ(names(), (std::vector<std::string>{"000001A2", "000001A1"}));
    EXPECT_EQ(snapshot.seen.row_text(1),
              std::string(24, ' ') + "       MASTER FILE SORT       " + std::string(26, ' '));
    EXPECT_EQ(snapshot.seen.cell(1, 25).fg, 0);
    EXPECT_EQ(snapshot.seen.cell(1, 25).bg, 7);
    EXPECT_EQ(snapshot.seen.row_text(12),
              std::string(19, ' ') + "PACKING FILE" + std::string(49, ' '));
    EXPECT_EQ(snapshot.seen.row_text(13),
              std::string(19, ' ') + "SORTING RECORDS -    1 " + std::string(38, ' '));
    // Then the screen is cleared.
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
}

// Equal keys (same stem, same first year) are never exchanged: the two keep the order they
// had, whatever else differs between them.
TEST_F(SortMasterFileTest, EqualKeysKeepTheirOrder) {
    write_master({description(5, "CENT", "LINCOLN", 1, "1909", "000001A2"),
                  description(9, "CENT", "WHEAT", 1, "1909", "000001A1"),
                  description(3, "CENT", "INDIAN HEAD", 1, "1859", "000001A3")});
    sort();
    EXPECT_EQ(names(), (std::vector<std::string>{"000001A3", "000001A2", "000001A1"}));
    EXPECT_EQ(read_master()[1], description(5, "CENT", "LINCOLN", 1, "1909", "000001A2"));
}

TEST_F(SortMasterFileTest, OneDescriptionNoPass) {
    write_master({description(1, "CENT", "LINCOLN", 1, "1909", "000001A2")});
    Snapshot snapshot(*real_fs, con);
    shell::Session watched(con, printer, clock, snapshot);
    watched.open_master();
    watched.master_count = 1;
    maintenance::sort_master_file(watched);
    EXPECT_EQ(names(), (std::vector<std::string>{"000001A2"}));
    EXPECT_EQ(snapshot.seen.row_text(13),
              std::string(19, ' ') + "SORTING RECORDS - " + std::string(43, ' '));
}

// An empty master file would be taken for a missing one at the next start.
TEST_F(SortMasterFileTest, NothingToKeepLeavesOneBlankDescription) {
    write_master({data::FileDescription::blank(), description(0, "ODD", "", -1, "1900", "X"),
                  data::FileDescription::blank()});
    write_bytes("COINMSTR.BAK", "stale");
    sort();
    EXPECT_EQ(read_master(), (std::vector<data::FileDescription>{data::FileDescription::blank()}));
    EXPECT_EQ(s.master_count, 1);
    EXPECT_FALSE(exists("COINMSTR.BAK"));
    // The next start finds the master file and goes straight to the menu.
    s.close_all();
    ASSERT_TRUE(shell::open_master_at_start(s));
    EXPECT_EQ(s.master_count, 1);
    EXPECT_EQ(read_bytes(data::master_file_name).size(), data::description_size);
}

TEST_F(SortMasterFileTest, OnlyCountedDescriptionsAreRead) {
    write_master({description(1, "B", "", 1, "1900", "000001B1"),
                  description(1, "A", "", 1, "1900", "000001A1")});
    open_master();
    s.master_count = 1;
    ASSERT_TRUE(run(maintenance::sort_master_file));
    EXPECT_EQ(names(), (std::vector<std::string>{"000001B1"}));
}

TEST_F(SortMasterFileTest, MoreThan1000ToKeepRefusedBeforeWriting) {
    std::vector<data::FileDescription> many;
    for (int i = 0; i < 1001; ++i) many.push_back(description(1, "X", "", 1, "1900", "000001A1"));
    many.push_back(data::FileDescription::blank());
    write_master(many);
    const std::string before = read_bytes(data::master_file_name);
    keys.keys("\r");  // the message box
    open_master();
    ASSERT_TRUE(run(maintenance::sort_master_file));
    EXPECT_EQ(s.last_message, "OVER 1000 FILES - MASTER NOT SORTED");
    EXPECT_EQ(at(1, 25, 30), "       MASTER FILE SORT       ");
    EXPECT_EQ(at(12, 20, 12), "PACKING FILE");
    EXPECT_EQ(read_bytes(data::master_file_name), before);
    EXPECT_FALSE(exists("COINMSTR.BAK"));
    EXPECT_FALSE(exists("COINMSTR.NEW"));
    EXPECT_EQ(s.master_count, 1002);
}

TEST_F(SortMasterFileTest, ExactlyThousandIsSorted) {
    std::vector<data::FileDescription> many;
    for (int i = 1000; i > 0; --i) {
        char name[9];
        std::snprintf(name, sizeof name, "%06dA1", i);
        many.push_back(description(1, "X", "", static_cast<float>(i), "1900", name));
    }
    write_master(many);
    sort();
    auto got = names();
    ASSERT_EQ(got.size(), 1000u);
    EXPECT_EQ(got.front(), "000001A1");
    EXPECT_EQ(got.back(), "001000A1");
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
}

// Every file-system call the sort makes fails in turn with a full disk: COINMSTR is then
// the old file or the sorted one, whole; a backup left behind is the whole old file; the
// master count matches the file; and the trap reported 61.
TEST_F(SortMasterFileTest, FullDiskAtEveryCallLeavesOldOrNewWhole) {
    const std::vector<data::FileDescription> old{
        description(4, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"),
        data::FileDescription::blank(),
        description(3, "CENT", "INDIAN HEAD", 1, "1859", "000001A1")};
    const std::string old_bytes = bytes_of(old);
    const std::string new_bytes = bytes_of({old[2], old[0]});
    bool saw_old = false, saw_new = false;
    for (long n = 1;; ++n) {
        s.close_all();
        write_bytes(data::master_file_name, old_bytes);
        std::filesystem::remove(dir / "COINMSTR.BAK");
        std::filesystem::remove(dir / "COINMSTR.NEW");
        open_master();
        fs.reset_count();
        fs.fail_call(n, ENOSPC);
        keys.line("");  // PRESS ENTER of the trap
        const int number = run_trapped(maintenance::sort_master_file);
        fs.disarm();
        const bool reached = fs.calls() >= n;
        if (number == 0) {
            ASSERT_FALSE(reached) << "call " << n << " failed but the sort reported success";
            EXPECT_EQ(read_bytes(data::master_file_name), new_bytes);
            EXPECT_FALSE(exists("COINMSTR.BAK"));
            break;
        }
        SCOPED_TRACE("failing call " + std::to_string(n));
        EXPECT_EQ(number, 61);
        EXPECT_EQ(at(12, 12, 39), "AN UNSPECIFIED ERROR HAS OCCURED. # 61 ");
        const std::string now = read_bytes(data::master_file_name);
        EXPECT_TRUE(now == old_bytes || now == new_bytes);
        saw_old |= now == old_bytes;
        saw_new |= now == new_bytes;
        if (exists("COINMSTR.BAK")) {
            EXPECT_EQ(read_bytes("COINMSTR.BAK"), old_bytes);
        }
        EXPECT_EQ(s.master_count * data::description_size, now.size());
        ASSERT_LT(n, 100) << "the sort never finished";
        ASSERT_EQ(keys.pending(), 0u);
    }
    EXPECT_TRUE(saw_old);
    EXPECT_TRUE(saw_new);
}

}  // namespace
}  // namespace quarvel::testing

// Archive/Recall File against a drive folder in the test directory: the bytes on the
// diskette and the working disk, the recall listing, and what faults leave behind.
#include "archive/archive_recall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "data/failure.h"
#include "shell/main_menu.h"
#include "support/harness.h"
#include "support/scripted_backend.h"

namespace quarvel::testing {
namespace {

using data::FileDescription;

std::string encoded(const std::vector<FileDescription>& v) {
    std::string out;
    for (const auto& d : v) {
        auto b = d.encode();
        out.append(b.begin(), b.end());
    }
    return out;
}

std::string encoded(const std::vector<data::CoinRecord>& v) {
    std::string out;
    for (const auto& r : v) {
        auto b = r.encode();
        out.append(b.begin(), b.end());
    }
    return out;
}

std::vector<FileDescription> decoded(const std::string& b) {
    std::vector<FileDescription> out;
    for (std::size_t off = 0; off + data::description_size <= b.size();
         off += data::description_size) {
        FileDescription::Bytes raw;
        std::copy_n(reinterpret_cast<const std::uint8_t*>(b.data()) + off, raw.size(), raw.begin());
        out.push_back(FileDescription::decode(raw));
    }
    return out;
}

std::vector<std::string> names_of(const std::vector<FileDescription>& v) {
    std::vector<std::string> out;
    for (const auto& d : v) out.push_back(d.file_name.trimmed());
    return out;
}

const FileDescription cent = description(5, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1");
const FileDescription quarter =
    description(12, "QUARTER DOLLAR", "WASHINGTON", 25, "1932", "000025A1");
const FileDescription dollar = description(3, "DOLLAR", "MORGAN", 100, "1878", "000100A1");
const FileDescription half =
    description(3, "HALF DOLLAR", "WALKING LIBERTY", 50, "1916", "000050A1");

class ArchiveRecallTest : public SessionTest {
  protected:
    ArchiveRecallTest() { std::filesystem::create_directory(dir / "A"); }

    // Empties the test directory (which stays the current one) but for an empty drive A:.
    void reset_dirs() {
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            std::filesystem::remove_all(e.path());
        }
        std::filesystem::create_directory(dir / "A");
    }

    // The working disk: three coin files, the quarter holding 12 records.
    void collection() {
        write_master({cent, quarter, dollar});
        write_coins("000001A1", numbered_coins(5, 1859));
        write_coins("000025A1", numbered_coins(12, 1932));
        write_coins("000100A1", numbered_coins(3, 1878));
        open_master();
    }
    void write_index(const std::vector<FileDescription>& v) {
        write_bytes("A/COINMSTR.NDX", encoded(v));
    }
    std::vector<FileDescription> index() const { return decoded(read_bytes("A/COINMSTR.NDX")); }
    // An index of `n` entries, 000010A1, 000010A2, ..., each with an archived copy of
    // `records` records when asked.
    std::vector<FileDescription> archived(int n, int records = 0) {
        std::vector<FileDescription> v;
        for (int i = 1; i <= n; ++i) {
            std::string name =
                "0000" + std::to_string(10 + (i - 1) / 9) + "A" + std::to_string(1 + (i - 1) % 9);
            v.push_back(
                description(records, "ENTRY " + std::to_string(i), "VARIETY", 10, "1900", name));
            if (records > 0) write_coins("A/" + name + ".NDX", numbered_coins(records, 1900 + i));
        }
        write_index(v);
        return v;
    }

    // Task ARCHIVE, drive A, face value and item, the diskette prompt.
    void archive_keys(std::string_view face = "25") {
        keys.keys("\r");
        keys.keys("\r");
        keys.line(face);
        keys.line("1");
        keys.line("");
    }
    // Task RECALL, drive A, the diskette prompt.
    void recall_keys() {
        keys.keys("\t\r");
        keys.keys("\r");
        keys.line("");
    }
    bool run_ar() { return run(archive::archive_recall); }
    int run_ar_trapped() { return run_trapped(archive::archive_recall); }
    // Runs until the script runs out, as a test that looks at a screen the function waits on.
    void run_until_waiting() { EXPECT_THROW(run_ar(), console::ScriptExhausted); }
};

TEST_F(ArchiveRecallTest, ArchiveThenRecallAtOnce) {
    collection();
    const std::string quarter_bytes = read_bytes("000025A1");
    archive_keys();
    EXPECT_TRUE(run_ar());

    EXPECT_EQ(read_bytes("A/COINMSTR.NDX"), encoded({quarter}));
    EXPECT_EQ(read_bytes("A/000025A1.NDX"), quarter_bytes);
    EXPECT_EQ(read_bytes("A/000025A1.NDX").size(), 480u);
    EXPECT_EQ(read_master(), (std::vector<FileDescription>{cent, dollar}));
    EXPECT_EQ(s.master_count, 2);
    EXPECT_FALSE(exists("000025A1"));
    EXPECT_FALSE(exists("COINMSTR.BAK"));

    recall_keys();
    keys.line("1");
    keys.line("y");
    EXPECT_TRUE(run_ar());
    EXPECT_EQ(read_master(), (std::vector<FileDescription>{cent, quarter, dollar}));
    EXPECT_EQ(s.master_count, 3);
    EXPECT_EQ(read_bytes("000025A1"), quarter_bytes);
    EXPECT_FALSE(exists("A/000025A1.NDX"));
    EXPECT_FALSE(exists("A/COINMSTR.NDX"));
    EXPECT_FALSE(exists("A/COINMSTR.TMP"));
    EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(ArchiveRecallTest, DiskettePromptsAndDriveB) {
    std::filesystem::create_directory(dir / "B");
    collection();
    struct Case {
        std::string keys;
        std::string prompt;
    } cases[] = {
        {"\r\r", "INSERT YOUR ARCHIVE DISKETTE IN DRIVE A: -  PRESS ENTER WHEN READY"},
        {"\t\r\t\r", "INSERT YOUR ARCHIVE DISKETTE IN DRIVE B: - PRESS ENTER WHEN READY"},
    };
    for (const Case& c : cases) {
        keys.keys(c.keys);
        if (c.keys == "\r\r") {
            keys.line("25");
            keys.line("1");
        }
        run_until_waiting();
        EXPECT_EQ(at(12, 10, static_cast<int>(c.prompt.size())), c.prompt);
        EXPECT_EQ(fg(12, 10), 14);
        s.close_all();
        open_master();
    }
    // "?" at the diskette prompt goes on like Enter; the recall looks at drive B's folder.
    write_bytes("B/COINMSTR.NDX", encoded({quarter}));
    write_coins("B/000025A1.NDX", numbered_coins(2, 1990));
    keys.keys("\t\r\t\r");
    keys.line("?");
    keys.line("1");
    keys.line("Y");
    EXPECT_TRUE(run_ar());
    EXPECT_FALSE(exists("B/COINMSTR.NDX"));
    EXPECT_EQ(read_coins("000025A2"), numbered_coins(2, 1990));
}

TEST_F(ArchiveRecallTest, TitleAndCancelAtEitherBox) {
    collection();
    run_until_waiting();
    EXPECT_EQ(at(1, 25, 30), "     ARCHIVE/RECALL FILE      ");
    EXPECT_EQ(fg(1, 25), 0);
    EXPECT_EQ(bg(1, 25), 7);
    EXPECT_NE(screen().find("ARCHIVE/RECALL"), std::string::npos);
    EXPECT_NE(screen().find("CANCEL"), std::string::npos);
    for (std::string cancel : {"\x1b", "\t\t\r", "\r\x1b", "\t\r\t\t\r"}) {
        keys.keys(cancel);
        EXPECT_TRUE(run_ar()) << cancel;
    }
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "A"));
    EXPECT_EQ(read_master(), (std::vector<FileDescription>{cent, quarter, dollar}));
}

// The recalled file takes the first name that no FileDescription and no non-empty file on
// the working disk holds.
TEST_F(ArchiveRecallTest, RecallTakesAFreeName) {
    struct Case {
        const char* what;
        bool in_master;
        std::string on_disk;  // "" none, "empty", "full"
        bool a2_on_disk;
        std::string expected;
    } cases[] = {
        {"name free", false, "", false, "000025A1"},
        {"an empty file is free", false, "empty", false, "000025A1"},
        {"taken by a non-empty file", false, "full", false, "000025A2"},
        {"taken by a FileDescription whose file is missing", true, "", false, "000025A2"},
        {"taken by both", true, "full", false, "000025A2"},
        {"successor taken too", true, "full", true, "000025A3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_dirs();
        FileDescription newer = description(1, "QUARTER DOLLAR", "NEW", 25, "1999", "000025A1");
        std::vector<FileDescription> master{cent};
        if (c.in_master) master.push_back(newer);
        write_master(master);
        if (c.on_disk == "empty") write_bytes("000025A1", "");
        if (c.on_disk == "full") write_coins("000025A1", numbered_coins(1, 1999));
        if (c.a2_on_disk) write_coins("000025A2", numbered_coins(2, 1999));
        write_index({quarter});
        write_coins("A/000025A1.NDX", numbered_coins(12, 1932));
        open_master();

        recall_keys();
        keys.line("1");
        keys.line("Y");
        EXPECT_TRUE(run_ar());
        FileDescription back = quarter;
        back.file_name.assign(c.expected);
        std::vector<FileDescription> after = read_master();
        EXPECT_EQ(std::count(after.begin(), after.end(), back), 1);
        EXPECT_EQ(after.size(), master.size() + 1);
        EXPECT_EQ(read_coins(c.expected), numbered_coins(12, 1932));
        if (c.on_disk == "full") {
            EXPECT_EQ(read_coins("000025A1"), numbered_coins(1, 1999));
        }
        if (c.a2_on_disk) {
            EXPECT_EQ(read_coins("000025A2"), numbered_coins(2, 1999));
        }
        s.close_all();
    }
}

TEST_F(ArchiveRecallTest, NoFreeNameLeavesEverything) {
    write_master({cent});
    FileDescription last = quarter;
    last.file_name.assign("000025Z9");
    write_coins("000025Z9", numbered_coins(1, 1999));
    write_index({last});
    write_coins("A/000025Z9.NDX", numbered_coins(12, 1932));
    open_master();
    recall_keys();
    keys.line("1");
    keys.line("Y");
    keys.keys("\r");  // the message box
    EXPECT_TRUE(run_ar());
    EXPECT_EQ(s.last_message, "TOO MANY FILES");
    EXPECT_EQ(read_master(), (std::vector<FileDescription>{cent}));
    EXPECT_EQ(index(), (std::vector<FileDescription>{last}));
    EXPECT_EQ(read_bytes("A/000025Z9.NDX").size(), 480u);
    EXPECT_EQ(read_coins("000025Z9"), numbered_coins(1, 1999));
}

TEST_F(ArchiveRecallTest, EmptyOrMissingIndex) {
    collection();
    recall_keys();
    keys.line("");
    EXPECT_TRUE(run_ar());
    EXPECT_EQ(at(12, 10, 41), "NO ARCHIVED FILES TO RECALL - PRESS ENTER");
    EXPECT_EQ(fg(12, 10), 15);
    EXPECT_TRUE(exists("A/COINMSTR.NDX"));
    EXPECT_EQ(read_bytes("A/COINMSTR.NDX"), "");
}

// The first page of a 25-entry index and its page question.
TEST_F(ArchiveRecallTest, PageQuestion) {
    const auto entries = archived(25);
    struct Case {
        std::string typed;
        std::optional<int> chosen;  // the entry shown for confirmation
        std::string message;        // refused: the message box text
    } cases[] = {
        {"21", {}, "ENTRY MUST BE > 1AND < 20"},
        {"0", {}, "ENTRY MUST BE > 1AND < 20"},
        {".4", {}, "ENTRY MUST BE > 1AND < 20"},
        {"20.2", {}, "ENTRY MUST BE > 1AND < 20"},
        {"2A", {}, "NON-NUMERIC ENTRY"},
        {"1", 1, ""},
        {"20", 20, ""},
        {"3", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        s.last_message.clear();
        open_master();
        recall_keys();
        keys.line(c.typed);
        if (!c.chosen) keys.keys("\r");  // OK in the message box
        run_until_waiting();
        if (c.chosen) {
            // The confirmation of the chosen entry, the rest having been listed unasked.
            EXPECT_EQ(at(2, 1, 4), " " + std::to_string(*c.chosen) + " " +
                                       std::string(*c.chosen < 10 ? 1 : 0, ' '));
            EXPECT_EQ(at(2, 71, 8), entries[*c.chosen - 1].file_name.str());
            EXPECT_EQ(at(15, 10, 23), "RECALL THIS FILE (Y/N) ");
        } else {
            EXPECT_EQ(s.last_message, c.message);
            EXPECT_EQ(at(22, 10, 70),
                      "SELECT FILE NUMBER FOR RECALL OR PRESS ENTER TO DISPLAY MORE" +
                          std::string(10, ' '));
            EXPECT_EQ(at(2, 1, 3), " 1 ");
            EXPECT_EQ(at(21, 1, 4), " 20 ");
            EXPECT_EQ(at(21, 71, 8), "000012A2");
        }
        s.close_all();
    }
    EXPECT_EQ(index(), entries);
}

TEST_F(ArchiveRecallTest, SecondPageAndNoFurtherStopAfterAChoice) {
    const auto entries = archived(45);
    open_master();
    // Enter shows the second page; its range is 21 to 40.
    recall_keys();
    keys.line("");
    keys.line("20");
    keys.keys("\r");
    run_until_waiting();
    EXPECT_EQ(s.last_message, "ENTRY MUST BE > 21AND < 40");
    EXPECT_EQ(at(2, 1, 4), " 21 ");
    EXPECT_EQ(at(21, 1, 4), " 40 ");
    s.close_all();
    // A choice on the first page lists the other 25 without asking again.
    open_master();
    recall_keys();
    keys.line("3");
    run_until_waiting();
    EXPECT_EQ(at(15, 10, 23), "RECALL THIS FILE (Y/N) ");
    EXPECT_EQ(at(2, 71, 8), entries[2].file_name.str());
    s.close_all();
    // Enter at every page, then the final question after entry 45.
    open_master();
    recall_keys();
    keys.line("");
    keys.line("");
    run_until_waiting();
    EXPECT_EQ(at(2, 1, 4), " 41 ");
    EXPECT_EQ(at(6, 1, 4), " 45 ");
    EXPECT_EQ(at(22, 10, 51), "SELECT FILE NUMBER OR PRESS ENTER TO CANCEL RECALL ");
}

// The final question of a 5-entry index.
TEST_F(ArchiveRecallTest, FinalQuestion) {
    struct Case {
        std::string typed;
        int recalled;  // 0: refused or left
        std::string message;
    } cases[] = {
        {"6", 0, "ENTRY MUST BE LESS THAN 6"},
        {"5.6", 0, "ENTRY MUST BE LESS THAN 6"},  // rounds past the last entry
        {"0", 0, "ENTRY MUST BE LESS THAN 6"},
        {".5", 0, "ENTRY MUST BE LESS THAN 6"},  // rounds to 0
        {"X", 0, "NON-NUMERIC ENTRY"},
        {"", 0, ""},
        {"?", 0, ""},
        {"5", 5, ""},
        {"4.5", 4, ""},
        {"1.4", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        reset_dirs();
        write_master({cent});
        const auto entries = archived(5, 2);
        open_master();
        s.last_message.clear();
        recall_keys();
        keys.line(c.typed);
        if (!c.message.empty()) {
            keys.keys("\r");    // OK
            keys.keys("\x1b");  // started again: the task box
        }
        if (c.recalled > 0) keys.line("Y");
        EXPECT_EQ(run_ar_trapped(), 0);
        EXPECT_EQ(s.last_message, c.message);
        EXPECT_EQ(keys.pending(), 0u);
        if (c.recalled == 0) {
            EXPECT_EQ(index(), entries);
            EXPECT_EQ(read_master(), (std::vector<FileDescription>{cent}));
            for (const auto& e : entries)
                EXPECT_TRUE(exists("A/" + e.file_name.trimmed() + ".NDX"));
        } else {
            const auto& e = entries[static_cast<std::size_t>(c.recalled - 1)];
            EXPECT_EQ(read_master().size(), 2u);
            EXPECT_EQ(read_coins(e.file_name.trimmed()), numbered_coins(2, 1900 + c.recalled));
            EXPECT_EQ(index().size(), 4u);
            EXPECT_FALSE(exists("A/" + e.file_name.trimmed() + ".NDX"));
        }
        s.close_all();
    }
}

TEST_F(ArchiveRecallTest, RecallMovesTheLastEntryIntoThePlace) {
    write_master({cent});
    const auto e = archived(4, 1);
    open_master();
    recall_keys();
    keys.line("2");
    keys.line("Y");
    EXPECT_TRUE(run_ar());
    EXPECT_EQ(index(), (std::vector<FileDescription>{e[0], e[3], e[2]}));
    EXPECT_FALSE(exists("A/COINMSTR.TMP"));
    EXPECT_FALSE(exists("A/000010A2.NDX"));
    for (const char* kept : {"A/000010A1.NDX", "A/000010A3.NDX", "A/000010A4.NDX"}) {
        EXPECT_TRUE(exists(kept)) << kept;
    }
    EXPECT_EQ(names_of(read_master()), (std::vector<std::string>{"000001A1", "000010A2"}));
}

TEST_F(ArchiveRecallTest, ListingColumns) {
    FileDescription two_and_half =
        description(4, "TWO AND A HALF", "ODD", 2.5f, "1851", "0000205A");
    FileDescription big = description(4, "DOLLAR", "PEACE", 12345.5f, "1921", "012345A1");
    write_index({dollar, two_and_half, big});
    write_master({cent});
    open_master();
    recall_keys();
    run_until_waiting();
    EXPECT_EQ(row(2).substr(0, 62),
              " 1   " + dollar.denomination.str() + " " + dollar.variety.str() + " " + " 100 ");
    EXPECT_EQ(row(3).substr(57, 5), " 2.5 ");
    for (int r : {2, 3}) {
        EXPECT_EQ(at(r, 66, 4), r == 2 ? "1878" : "1851");
        EXPECT_EQ(at(r, 71, 8), r == 2 ? "000100A1" : "0000205A");
        EXPECT_EQ(fg(r, 2), 15);
        EXPECT_EQ(fg(r, 6), 14);
    }
    // A face value too wide for its place pushes the year onto the next line.
    EXPECT_EQ(at(4, 58, 9), " 12345.5 ");
    EXPECT_EQ(at(5, 66, 4), "1921");
    EXPECT_EQ(at(1, 6, 12), "DENOMINATION");
    EXPECT_EQ(at(1, 71, 8), "FILENAME");
}

TEST_F(ArchiveRecallTest, AlreadyArchivedContinueAndCancel) {
    const FileDescription other = description(2, "OTHER", "X", 10, "1900", "000010A1");
    // The quarter as it now is: 5 records, a new variety; the diskette holds its 12.
    FileDescription now = quarter;
    now.record_count = 5;
    now.variety.assign("WASHINGTON NEW");
    const auto old_records = numbered_coins(12, 1932);
    auto setup = [&] {
        reset_dirs();
        write_master({cent, now, dollar});
        write_coins("000025A1", numbered_coins(5, 1990));
        write_index({other, quarter});
        write_coins("A/000025A1.NDX", old_records);
        open_master();
    };
    for (std::string cancel : {"\t\r", "\x1b"}) {
        setup();
        archive_keys();
        keys.keys(cancel);
        EXPECT_TRUE(run_ar());
        EXPECT_EQ(index(), (std::vector<FileDescription>{other, quarter}));
        EXPECT_EQ(read_coins("A/000025A1.NDX"), old_records);
        EXPECT_EQ(read_coins("000025A1"), numbered_coins(5, 1990));
        // The master file stays open and usable.
        ASSERT_TRUE(s.is_open(shell::Slot::master));
        EXPECT_EQ(s.master_count, 3);
        EXPECT_EQ(s.read_description(2), now);
        for (shell::Slot slot :
             {shell::Slot::coin, shell::Slot::source, shell::Slot::transfer, shell::Slot::spare}) {
            EXPECT_FALSE(s.is_open(slot));
        }
        s.close_all();
    }
    setup();
    archive_keys();
    keys.keys("\r");  // CONTINUE
    EXPECT_TRUE(run_ar());
    EXPECT_EQ(index(), (std::vector<FileDescription>{other, now}));
    // Shortened to the new records: nothing of the old copy comes back with a recall.
    EXPECT_EQ(read_coins("A/000025A1.NDX"), numbered_coins(5, 1990));
    EXPECT_EQ(read_master(), (std::vector<FileDescription>{cent, dollar}));
    EXPECT_FALSE(exists("000025A1"));

    // An archive cut short before its first record left the entry and an empty copy: no
    // box, and the entry is rewritten rather than doubled.
    setup();
    write_bytes("A/000025A1.NDX", "");
    archive_keys();
    EXPECT_TRUE(run_ar());
    EXPECT_EQ(index(), (std::vector<FileDescription>{other, now}));
    EXPECT_EQ(read_coins("A/000025A1.NDX"), numbered_coins(5, 1990));
    EXPECT_EQ(keys.pending(), 0u);
}

// Names read from the index are file names only when plain; otherwise error 64 before any
// file is touched.
TEST_F(ArchiveRecallTest, NamesThatAreNotPlainAreRefused) {
    const std::vector<std::string> bad_names{
        "../X", "A/B", "        ", ".", "..", std::string("AB\0C", 4), "COINMSTR"};
    for (const std::string& bad : bad_names) {
        SCOPED_TRACE(bad);
        reset_dirs();
        write_master({cent});
        FileDescription entry = quarter;
        entry.file_name.assign(bad);
        write_index({entry});
        open_master();
        recall_keys();
        keys.line("1");
        keys.line("");  // the error trap
        EXPECT_EQ(run_ar_trapped(), 64);
        EXPECT_EQ(read_master(), (std::vector<FileDescription>{cent}));
        EXPECT_EQ(index(), (std::vector<FileDescription>{entry}));
        std::vector<std::string> present;
        for (const auto& p : std::filesystem::recursive_directory_iterator(dir)) {
            present.push_back(p.path().lexically_relative(dir).string());
        }
        std::sort(present.begin(), present.end());
        EXPECT_EQ(present, (std::vector<std::string>{"A", "A/COINMSTR.NDX", "COINMSTR"}));
        EXPECT_TRUE(s.is_open(shell::Slot::master));
        s.close_all();
    }
    // The same rule for the name in the master file, which would otherwise archive the
    // master file itself.
    reset_dirs();
    FileDescription self = quarter;
    self.file_name.assign("COINMSTR");
    write_master({cent, self});
    open_master();
    const std::string master_bytes = read_bytes("COINMSTR");
    archive_keys();
    keys.line("");
    EXPECT_EQ(run_ar_trapped(), 64);
    EXPECT_EQ(read_bytes("COINMSTR"), master_bytes);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "A"));
}

// A file system that reports drive A:'s folder write-protected, as a diskette can be.
class WriteProtected : public data::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    data::FolderState folder_state(const std::string& p) override {
        return p == "A" ? data::FolderState::read_only : ForwardingFileSystem::folder_state(p);
    }
};

TEST_F(ArchiveRecallTest, DriveNotReadyOrWriteProtected) {
    collection();
    const std::string master_bytes = read_bytes("COINMSTR");
    write_index({half});
    write_coins("A/000050A1.NDX", numbered_coins(3, 1916));
    const std::string index_bytes = read_bytes("A/COINMSTR.NDX");
    WriteProtected protected_fs(fs);
    shell::Session guarded(con, printer, clock, protected_fs);

    struct Case {
        const char* what;
        bool archive;
        bool folder_missing;
        int error;
    } cases[] = {
        {"archive, drive missing", true, true, 71},
        {"recall, drive missing", false, true, 71},
        {"archive, write-protected", true, false, 70},
        {"recall, write-protected", false, false, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder_missing) std::filesystem::rename(dir / "A", dir / "A.away");
        shell::Session& ses = c.folder_missing ? s : guarded;
        ses.open_master();
        ses.master_count = 3;
        if (c.archive) {
            archive_keys();
        } else {
            recall_keys();
        }
        keys.line("");  // the error trap
        int error = 0;
        std::string path;
        try {
            archive::archive_recall(ses);
        } catch (const data::Error& f) {
            error = f.number;
            path = f.path;
            shell::error_trap(ses, f.number);
        }
        EXPECT_EQ(error, c.error);
        // The log names the drive's folder, which the screen's number cannot.
        EXPECT_EQ(path, "A");
        EXPECT_EQ(keys.pending(), 0u);
        if (c.folder_missing) {
            EXPECT_FALSE(std::filesystem::exists(dir / "A"));
            std::filesystem::rename(dir / "A.away", dir / "A");
        }
        // Nothing changed, and the master file is open and usable at once.
        EXPECT_EQ(read_bytes("COINMSTR"), master_bytes);
        EXPECT_EQ(read_bytes("A/COINMSTR.NDX"), index_bytes);
        EXPECT_EQ(read_coins("000025A1"), numbered_coins(12, 1932));
        EXPECT_FALSE(exists("A/000025A1.NDX"));
        ASSERT_TRUE(ses.is_open(shell::Slot::master));
        EXPECT_EQ(ses.read_description(2), quarter);
        ses.close_all();
    }
}

// A default drive folder that is a link would have Archive write the index and the copies
// wherever it points; one the user named through QUARVEL_DRIVE_A is followed.
TEST_F(ArchiveRecallTest, DefaultDriveFolderThatIsALinkIsRefused) {
    collection();
    std::filesystem::rename(dir / "A", dir / "stick");
    std::filesystem::create_directory_symlink("stick", dir / "A");
    write_index({half});
    const std::string index_bytes = read_bytes("stick/COINMSTR.NDX");
    for (bool archive : {true, false}) {
        SCOPED_TRACE(archive ? "archive" : "recall");
        s.open_master();
        s.master_count = 3;
        archive ? archive_keys() : recall_keys();
        keys.line("");  // the error trap
        EXPECT_EQ(run_ar_trapped(), 75);
        EXPECT_EQ(read_bytes("stick/COINMSTR.NDX"), index_bytes);
        EXPECT_FALSE(exists("stick/000025A1.NDX"));
        EXPECT_EQ(read_coins("000025A1"), numbered_coins(12, 1932));
        s.close_all();
    }
    s.settings.drive_a = (dir / "A").string();
    s.open_master();
    s.master_count = 3;
    archive_keys();
    run_ar();
    EXPECT_EQ(read_coins("stick/000025A1.NDX"), numbered_coins(12, 1932));
}

TEST_F(ArchiveRecallTest, InterruptedIndexRewriteIsFinishedFirst) {
    write_master({cent});
    // Entry 1 was recalled: the scratch index holds the last entry in its place and at the
    // end; the new index got only part of the way.
    const auto e = archived(3, 1);
    write_bytes("A/COINMSTR.TMP", encoded({e[2], e[1], e[2]}));
    write_bytes("A/COINMSTR.NDX", encoded({e[2]}));
    open_master();
    recall_keys();
    run_until_waiting();
    EXPECT_EQ(index(), (std::vector<FileDescription>{e[2], e[1]}));
    EXPECT_FALSE(exists("A/COINMSTR.TMP"));
    EXPECT_EQ(at(3, 71, 8), "000010A2");
    EXPECT_EQ(at(22, 10, 51), "SELECT FILE NUMBER OR PRESS ENTER TO CANCEL RECALL ");
}

// An archive after a cut-short rewrite must add its entry to the finished index: added to
// the partial one, the next recall's finishing would drop it.
TEST_F(ArchiveRecallTest, InterruptedIndexRewriteIsFinishedBeforeAnArchive) {
    const auto e = archived(3, 1);
    write_bytes("A/COINMSTR.TMP", encoded({e[2], e[1], e[2]}));
    write_bytes("A/COINMSTR.NDX", encoded({e[2]}));
    collection();
    archive_keys();
    EXPECT_TRUE(run_ar());
    EXPECT_EQ(index(), (std::vector<FileDescription>{e[2], e[1], quarter}));
    EXPECT_FALSE(exists("A/COINMSTR.TMP"));
    EXPECT_EQ(read_coins("A/000025A1.NDX"), numbered_coins(12, 1932));
}

// With every file archived the master file is empty; a successor name that spells the
// master file's own name must not take it as a free coin file.
TEST_F(ArchiveRecallTest, RecallNeverTakesTheMasterFileAsItsCoinFile) {
    write_master({});
    FileDescription hand_made = quarter;
    hand_made.file_name.assign("COINMSTQ");
    write_coins("COINMSTQ", numbered_coins(1, 1999));  // the name is taken on the disk
    write_index({hand_made});
    write_coins("A/COINMSTQ.NDX", numbered_coins(12, 1932));
    open_master();
    recall_keys();
    keys.line("1");
    keys.line("Y");
    EXPECT_TRUE(run_ar());
    FileDescription back = hand_made;
    back.file_name.assign("COINMSTS");
    EXPECT_EQ(read_master(), (std::vector<FileDescription>{back}));
    EXPECT_EQ(read_coins("COINMSTS"), numbered_coins(12, 1932));
    EXPECT_EQ(read_coins("COINMSTQ"), numbered_coins(1, 1999));
}

// Every file-system call after the last key fails once in turn, with a full disk. Whatever
// the point, the records survive whole on one side, and a failure inside the record copy
// leaves exactly what the copy order promises.
class ArchiveRecallFaultTest : public ArchiveRecallTest {
  protected:
    // Runs `scenario` once to find the calls made before its last key, then once for every
    // later call, failing it; `check` looks at each outcome.
    void sweep(const std::function<void()>& setup, const std::function<void()>& all_keys_but_last,
               const std::function<void()>& last_key, const std::function<void()>& check) {
        setup();
        fs.reset_count();
        all_keys_but_last();
        run_until_waiting();
        const long first = fs.calls() + 1;
        for (long n = first;; ++n) {
            SCOPED_TRACE("failing call " + std::to_string(n));
            s.close_all();
            setup();
            fs.reset_count();
            fs.fail_call(n, ENOSPC);
            all_keys_but_last();
            last_key();
            keys.line("");  // the error trap
            const int error = run_ar_trapped();
            fs.disarm();
            if (error == 0) break;  // every call has had its turn
            EXPECT_EQ(error, 61);
            EXPECT_EQ(keys.pending(), 0u);
            EXPECT_TRUE(s.is_open(shell::Slot::master));
            check();
            ASSERT_LT(n, first + 1000);
        }
    }
    // The master file or, while a sort writes it anew, its backup.
    std::vector<FileDescription> descriptions_kept() const {
        auto m = read_master();
        auto b = decoded(read_bytes("COINMSTR.BAK"));
        m.insert(m.end(), b.begin(), b.end());
        return m;
    }
    static bool holds(const std::vector<FileDescription>& v, const FileDescription& d) {
        return std::find(v.begin(), v.end(), d) != v.end();
    }
};

TEST_F(ArchiveRecallFaultTest, ArchiveFailures) {
    const std::string records = encoded(numbered_coins(12, 1932));
    int inside_copy = 0;
    sweep([&] { reset_dirs(), collection(); },
          [&] {
              keys.keys("\r\r");
              keys.line("25");
              keys.line("1");
          },
          [&] { keys.line(""); },
          [&] {
              const std::string copy = read_bytes("A/000025A1.NDX");
              const bool on_diskette = holds(index(), quarter) && copy == records;
              const bool on_disk =
                  holds(descriptions_kept(), quarter) && read_bytes("000025A1") == records;
              EXPECT_TRUE(on_diskette || on_disk);
              EXPECT_TRUE(holds(descriptions_kept(), cent));
              EXPECT_TRUE(holds(descriptions_kept(), dollar));
              if (!copy.empty() && copy.size() < records.size()) {
                  ++inside_copy;
                  EXPECT_EQ(copy, records.substr(0, copy.size()));
                  EXPECT_EQ(index(), (std::vector<FileDescription>{quarter}));
                  EXPECT_EQ(read_master(), (std::vector<FileDescription>{cent, quarter, dollar}));
                  EXPECT_EQ(read_bytes("000025A1"), records);
              }
          });
    EXPECT_GE(inside_copy, 11);
}

TEST_F(ArchiveRecallFaultTest, RecallFailures) {
    const std::string records = encoded(numbered_coins(12, 1932));
    const std::string half_records = encoded(numbered_coins(3, 1916));
    const std::string index_bytes = encoded({quarter, half});
    int inside_copy = 0;
    sweep(
        [&] {
            reset_dirs();
            write_master({cent, dollar});
            write_coins("000001A1", numbered_coins(5, 1859));
            write_coins("000100A1", numbered_coins(3, 1878));
            write_bytes("A/COINMSTR.NDX", index_bytes);
            write_bytes("A/000025A1.NDX", records);
            write_bytes("A/000050A1.NDX", half_records);
            open_master();
        },
        [&] {
            recall_keys();
            keys.line("1");
        },
        [&] { keys.line("Y"); },
        [&] {
            auto entries = index();
            auto scratch = decoded(read_bytes("A/COINMSTR.TMP"));
            entries.insert(entries.end(), scratch.begin(), scratch.end());
            const std::string coin = read_bytes("000025A1");
            const bool on_diskette =
                holds(entries, quarter) && read_bytes("A/000025A1.NDX") == records;
            const bool on_disk = holds(descriptions_kept(), quarter) && coin == records;
            EXPECT_TRUE(on_diskette || on_disk);
            EXPECT_TRUE(holds(entries, half));
            EXPECT_EQ(read_bytes("A/000050A1.NDX"), half_records);
            if (!coin.empty() && coin.size() < records.size()) {
                ++inside_copy;
                EXPECT_EQ(coin, records.substr(0, coin.size()));
                EXPECT_EQ(read_master(), (std::vector<FileDescription>{cent, dollar, quarter}));
                EXPECT_EQ(read_bytes("A/COINMSTR.NDX"), index_bytes);
                EXPECT_EQ(read_bytes("A/000025A1.NDX"), records);
            }
        });
    EXPECT_GE(inside_copy, 11);
}

}  // namespace
}  // namespace quarvel::testing

// Damaged and hostile data files, and the ways a careful user's worst day could lose a coin
// file: names that are the master file's own, symbolic links, counts below 0, a file named
// twice, leftovers of a crash, a missing archived copy, reals that are not finite, a face
// value of 0, an archived name reused by another series, and a folder that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "data/directory_lock.h"
#include "data/failure.h"
#include "program.h"
#include "shell/main_menu.h"
#include "shell/numbers.h"
#include "support/harness.h"
#include "support/read_only_folder.h"
#include "support/scripted_backend.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;

// The menu keys of the functions.
enum Menu : char {
    // Each value is the key itself, so fn() can hand it straight to menu_function.
    print_one = 'P',
    edit_one = 'E',
    report = 'R',
    needed = 'L',
    archive = 'A',
    checklist = 'C',
    file_list = 'F',
    sort_one = 'S',
    sort_master = 'M',
    describe = 'D',
    delete_one = 'O',
    create = 'N',
    merge = 'T'
};

// Fixture with two descriptions whose record counts, 3 and 5, match the coin files collection()
// writes. A test that needs a different count or file writes its own.
class Durability : public SessionTest {
  protected:
    const data::FileDescription cent =
        description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1");
    const data::FileDescription quarter =
        description(5, "QUARTER", "WASHINGTON", 25, "1932", "000025A1");

    // The master file is opened last, once everything on disk is in place.
    void collection() {
        write_master({cent, quarter});
        write_coins("000001A1", numbered_coins(3, 1861));
        write_coins("000025A1", numbered_coins(5, 1932));
        open_master();
    }
    static shell::MenuFunction fn(Menu m) { return menu_function(m); }
    // Runs until the script is used up, for a box the function then waits on.
    std::string screen_waiting(Menu m) {
        // The exception means the function asked for a key after the script had run out, so the
        // screen still shows what it was waiting on. If the function returns instead, the
        // expectation fails but the screen is still handed back for the caller's checks.
        EXPECT_THROW(run(fn(m)), console::ScriptExhausted);
        return screen();
    }
    void lines(std::initializer_list<const char*> l) {
        for (const char* x : l) keys.line(x);
    }
};

bool contains(const std::string& screen, std::string_view text) {
    return screen.find(text) != std::string::npos;
}

// A description naming the master file or a scratch or backup name: nothing that opens,
// replaces or removes a coin file may touch the file of that name.
TEST_F(Durability, ReservedNamesAreBadFileNames) {
    struct Case {
        Menu menu;
        std::vector<const char*> script;
    };
    // Each script starts with the two lines that select the cent description; the rest would carry
    // the function on to the file itself if the name were accepted.
    const std::vector<Case> cases = {
        {delete_one, {"1", "1", "Y"}},
        {sort_one, {"1", "1", "V"}},
        {print_one, {"1", "1"}},
        {edit_one, {"1", "1"}},
    };
    // The scratch and backup names are longer than a file-name field; the rule refuses them
    // too, for names typed or made by the program (see the table of plain names). In a folder
    // that ignores case, "coinmstr" is the master file.
    for (const char* name : {"COINMSTR", "coinmstr"}) {
        for (const auto& c : cases) {
            // to_string takes the menu as a number, so the trace shows the character code, 83 for
            // 'S'.
            SCOPED_TRACE(std::string(name) + " menu " + std::to_string(c.menu));
            // The session may still hold the files of the previous round, and they are about to be
            // rewritten.
            s.close_all();
            write_master({description(2, "SMALL CENT", "INDIAN HEAD", 1, "1859", name), quarter});
            // For COINMSTR this would overwrite the master file just written, so the coin file is
            // made only for the other spelling.
            if (std::string_view(name) != "COINMSTR") write_coins(name, numbered_coins(2, 1900));
            const std::string master = read_bytes("COINMSTR");
            const std::string named = read_bytes(name);
            open_master();
            // A fresh backend drops keys the last round left unread. It does not know the screen
            // yet, so watch() has to follow before keys are queued.
            keys = console::ScriptedBackend{};
            keys.watch(&con.screen());
            for (const char* k : c.script) keys.line(k);
            keys.line("");  // the error trap
            EXPECT_EQ(run_trapped(fn(c.menu)), data::error::bad_file_name);
            EXPECT_EQ(read_bytes("COINMSTR"), master);
            EXPECT_EQ(read_bytes(name), named);
        }
    }
}

TEST_F(Durability, ChangeThroughALinkIsRefused) {
    collection();
    fs::create_directory(dir / "elsewhere");
    fs::rename(dir / "000001A1", dir / "elsewhere/victim");
    // A relative link target is resolved from the folder that holds the link, not from the working
    // directory.
    fs::create_symlink("elsewhere/victim", dir / "000001A1");
    const std::string victim = read_bytes("elsewhere/victim");
    lines({"1", "1"});
    keys.keys("C\r");
    // The empty lines leave their fields alone; only the variety is typed, so there is a real
    // change to write.
    lines({"", "CHANGED", "", "", "", ""});
    keys.keys("?");
    keys.line("");
    // The refusal must come as an error through the trap, and the file behind the link must keep
    // its bytes.
    EXPECT_EQ(run_trapped(fn(edit_one)), data::error::path_access);
    EXPECT_EQ(read_bytes("elsewhere/victim"), victim);
}

TEST_F(Durability, CreateThroughADanglingLinkIsRefusedBeforeTheDescription) {
    write_master({quarter});
    write_coins("000025A1", numbered_coins(5, 1932));
    open_master();
    fs::create_directory(dir / "elsewhere");
    // The target does not exist, and an existence test that follows links would call the name
    // free. The link stands at 000001A1, the name the new one-cent file is to get.
    fs::create_symlink("elsewhere/new", dir / "000001A1");
    const std::string master = read_bytes("COINMSTR");
    lines({"N", "SMALL CENT", "INDIAN HEAD", "1", "1859", "Y", ""});
    EXPECT_EQ(run_trapped(fn(create)), data::error::path_access);
    EXPECT_FALSE(fs::exists(dir / "elsewhere/new"));
    // An unchanged master file shows that the refusal came before the description was added;
    // otherwise it would name a file that was never made.
    EXPECT_EQ(read_bytes("COINMSTR"), master);
}

TEST_F(Durability, SortScratchLinkIsRemovedNotWrittenThrough) {
    write_master({cent, quarter});
    // 1862 stands before 1860, so the sort has something to move and must write its scratch file.
    write_coins("000001A1", {coin("1862", "", "", 1, 1, 1), coin("1860", "", "", 1, 1, 1)});
    write_coins("000025A1", numbered_coins(5, 1932));
    // The coin file holds two records, so the master file is written again with a count of 2 in
    // place of the 3 in cent.
    write_master({description(2, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"), quarter});
    open_master();
    fs::create_directory(dir / "elsewhere");
    write_bytes("elsewhere/victim", "precious");
    fs::create_symlink("elsewhere/victim", dir / "COINSORT.NEW");
    lines({"1", "1"});
    keys.keys("D");
    EXPECT_TRUE(run(fn(sort_one)));
    EXPECT_EQ(read_bytes("elsewhere/victim"), "precious");
    // If the link itself had been renamed into place, the coin file's name would now be a link to
    // the victim.
    EXPECT_FALSE(fs::is_symlink(dir / "000001A1"));
    const auto sorted = read_coins("000001A1");
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].date.trimmed(), "1860");
}

// A count below 0 is damage: every function that would copy or rewrite by it says so and
// writes nothing.
TEST_F(Durability, NegativeCountIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        Menu menu;
        std::vector<const char*> script;
        std::vector<const char*> keys_after;
        const char* message;
    };
    const std::vector<Case> cases = {
        {sort_one, {"1", "1"}, {"V"}, "RECORD COUNT BELOW 0 - FILE NOT SORTED"},
        {create, {"Y", "1", "1"}, {}, "RECORD COUNT BELOW 0 - NOTHING WRITTEN"},
        {merge, {"1", "1", "25", "1", "Y"}, {}, "RECORD COUNT BELOW 0 - NOTHING WRITTEN"},
        {archive, {}, {"\r", "\r"}, "RECORD COUNT BELOW 0 - NOTHING WRITTEN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + std::string(" menu ") + std::to_string(c.menu));
        s.close_all();
        // Clears what the previous case left, the archive folder included, so the count of entries
        // at the end starts from a known state.
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        fs::create_directory(dir / "A");
        write_master(
            {description(-5, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"), quarter});
        // The file holds 23 records against a count of -5, so a rewrite that went by the count
        // would lose them.
        write_coins("000001A1", numbered_coins(23, 1859));
        write_coins("000025A1", numbered_coins(5, 1932));
        const std::string master = read_bytes("COINMSTR");
        const std::string coins = read_bytes("000001A1");
        open_master();
        keys = console::ScriptedBackend{};
        keys.watch(&con.screen());
        // Archiving takes its two keys before its lines, the reverse of the other functions, so
        // its script is queued separately.
        if (c.menu == archive) {
            keys.keys("\r");
            keys.keys("\r");
            lines({"1", "1", ""});
        } else {
            for (const char* k : c.script) keys.line(k);
            for (const char* k : c.keys_after) keys.keys(k);
        }
        EXPECT_TRUE(contains(screen_waiting(c.menu), c.message)) << screen();
        // Closed before comparing, so that anything still buffered would have reached the files.
        s.close_all();
        EXPECT_EQ(read_bytes("COINMSTR"), master);
        EXPECT_EQ(read_bytes("000001A1"), coins);
        EXPECT_FALSE(fs::exists(dir / "A/COINMSTR.NDX"));
        // The four entries are A, COINMSTR, 000001A1 and 000025A1; a scratch file or a new coin
        // file would make it five.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
    }
}

TEST_F(Durability, DeleteKeepsAFileAnotherDescriptionNames) {
    // What a crash in an old in-place removal could leave: two descriptions of one file.
    write_master({cent, cent, quarter});
    write_coins("000001A1", numbered_coins(3, 1861));
    write_coins("000025A1", numbered_coins(5, 1932));
    open_master();
    const std::string coins = read_bytes("000001A1");
    lines({"1", "1", "Y"});
    EXPECT_TRUE(run(fn(delete_one)));
    // The first cent entry is deleted, but the second still names 000001A1, so the coin file has
    // to stay.
    EXPECT_EQ(read_bytes("000001A1"), coins);
    const auto m = read_master();
    // The master file keeps its length: the entries behind the deleted one move up and the last
    // slot becomes blank, so cent, cent, quarter turns into cent, quarter, blank.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0], cent);
    EXPECT_EQ(m[1], quarter);
    EXPECT_EQ(m[2], data::FileDescription::blank());
}

TEST_F(Durability, StartUpRemovesScratchFilesAndKeepsTheBackup) {
    write_master({quarter});
    write_bytes("COINSORT.NEW", "half a sort");
    write_bytes("COINMSTR.NEW", "half a master");
    write_bytes("COINMSTR.BAK", read_bytes("COINMSTR"));
    EXPECT_TRUE(shell::open_master_at_start(s));
    EXPECT_FALSE(exists("COINSORT.NEW"));
    EXPECT_FALSE(exists("COINMSTR.NEW"));
    // The backup is no scratch file: it is what start-up points the user to when the master file
    // is missing.
    EXPECT_TRUE(exists("COINMSTR.BAK"));
}

TEST_F(Durability, MissingMasterPointsToTheBackup) {
    write_master({quarter});
    // Leaves the backup as the only copy, the state in which the extra hint on row 7 is due.
    fs::rename(dir / "COINMSTR", dir / "COINMSTR.BAK");
    keys.line("2");
    EXPECT_FALSE(shell::open_master_at_start(s));
    EXPECT_EQ(row(1).substr(0, 54), "MASTER FILE NOT FOUND. IF YOU ARE USING A SINGLE DRIVE");
    EXPECT_EQ(row(5).substr(0, 47), "BE COPIED TO YOUR HARD DRIVE. PRESS 2 AND ENTER");
    EXPECT_EQ(row(6), std::string(80, ' '));
    EXPECT_EQ(row(7).substr(0, 75),
              "COINMSTR.BAK HOLDS THE LAST MASTER FILE: RENAME IT TO COINMSTR AND PRESS 1.");
    // Start-up only tells the user about the backup; the renaming is left to them.
    EXPECT_TRUE(exists("COINMSTR.BAK"));
}

TEST_F(Durability, RecallOfAMissingCopyIsFileNotFound) {
    collection();
    fs::create_directory(dir / "A");
    const auto entry = description(4, "HALF DOLLAR", "WALKING LIBERTY", 50, "1916", "000050A1");
    const auto b = entry.encode();
    // The archive's index lists the half dollar, but its coin file A/000050A1.NDX is deliberately
    // not written.
    write_bytes("A/COINMSTR.NDX", std::string(b.begin(), b.end()));
    const std::string master = read_bytes("COINMSTR");
    // TAB before ENTER takes the recall path, where the archiving tests press ENTER alone.
    keys.keys("\t\r");
    keys.keys("\r");
    lines({"", "1", "Y", ""});
    EXPECT_EQ(run_trapped(fn(archive)), data::error::file_not_found);
    EXPECT_EQ(read_bytes("COINMSTR"), master);
    EXPECT_EQ(read_bytes("A/COINMSTR.NDX"), std::string(b.begin(), b.end()));
    // Neither name may exist afterwards: opening a missing file in a mode that creates it would
    // leave an empty one behind.
    EXPECT_FALSE(exists("000050A1"));
    EXPECT_FALSE(exists("A/000050A1.NDX"));
}

TEST(NonFinite, ShownAsOverflowsAndNeverSummed) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float v;
        const char* list;
        const char* fixed;
    };
    for (const Case& c : {Case{inf, "%INF ", "    %INF"}, Case{-inf, "%-INF ", "   %-INF"},
                          Case{nan, "%NAN ", "    %NAN"}}) {
        EXPECT_EQ(shell::list_form(c.v), c.list);
        EXPECT_EQ(shell::fixed2(c.v, 8), c.fixed);
    }
    for (float price : {inf, nan}) {
        try {
            shell::add_product(1.0f, 1, price);
            ADD_FAILURE() << "summed " << price;
        } catch (const data::Error& f) {
            EXPECT_EQ(f.number, data::error::overflow);
        }
    }
    try {
        shell::add_product(std::numeric_limits<float>::max(), 2, std::numeric_limits<float>::max());
        ADD_FAILURE() << "a sum past single precision";
    } catch (const data::Error& f) {
        EXPECT_EQ(f.number, data::error::overflow);
    }
}

TEST_F(Durability, NonFiniteValueOnTheScreenAndInTheValueReport) {
    write_master({cent, quarter});
    // Only the first record has an infinite value; the other two are ordinary, so a report that
    // skipped the bad line would still print a plausible total.
    write_coins("000001A1", {coin("1859", "", "04", 1, std::numeric_limits<float>::infinity(), 1),
                             coin("1860", "", "04", 1, 1, 1), coin("1861", "", "04", 1, 1, 1)});
    write_coins("000025A1", numbered_coins(5, 1932));
    open_master();
    lines({"1", "1"});
    const std::string browse = screen_waiting(edit_one);
    EXPECT_TRUE(contains(browse, "%INF")) << browse;
    // The lower-case spelling is what the standard library's formatting would give, so finding it
    // would mean a number went past the program's own format.
    EXPECT_FALSE(contains(browse, "inf"));
    // The value report's totals: an overflow through the trap, never a line left out.
    s.close_all();
    open_master();
    keys = console::ScriptedBackend{};
    keys.watch(&con.screen());
    keys.keys("w");
    keys.keys("\r");  // SCREEN
    for (int i = 0; i < 4; ++i) keys.line("");
    EXPECT_EQ(run_trapped(fn(report)), data::error::overflow);
}

TEST_F(Durability, FaceValueMustBeMoreThan0) {
    collection();
    // Three spellings of zero, so the rule must go by the value and not by the text.
    for (const char* face : {"0", ".0", "00"}) {
        SCOPED_TRACE(face);
        keys = console::ScriptedBackend{};
        keys.watch(&con.screen());
        lines({"N", "CENT", "TEST", face});
        EXPECT_TRUE(contains(screen_waiting(create), "ENTRY MUST BE MORE THAN 0"));
        keys = console::ScriptedBackend{};
        keys.watch(&con.screen());
        // The empty lines keep the fields before the face value, so the entry under test is the
        // first one changed.
        lines({"1", "1", "YES", "", "", "", face});
        EXPECT_TRUE(contains(screen_waiting(describe), "ENTRY MUST BE MORE THAN 0"));
    }
    // A half cent is a face value.
    keys = console::ScriptedBackend{};
    keys.watch(&con.screen());
    // The closing N declines the new file, which is why the master file still holds two
    // descriptions below.
    lines({"N", "HALF CENT", "LIBERTY CAP", ".5", "1793", "N"});
    EXPECT_TRUE(run(fn(create)));
    EXPECT_EQ(read_master().size(), 2u);
}

TEST_F(Durability, ArchivedNameOfAnotherSeriesIsShownBeforeItIsReplaced) {
    collection();
    fs::create_directory(dir / "A");
    // Same file name as the quarter but another series, so archiving the quarter would replace the
    // half dollar's copy.
    const auto other = description(19, "HALF DOLLAR", "WALKING LIBERTY", 50, "1916", "000025A1");
    const auto b = other.encode();
    write_bytes("A/COINMSTR.NDX", std::string(b.begin(), b.end()));
    write_coins("A/000025A1.NDX", numbered_coins(19, 1916));
    keys.keys("\r");
    keys.keys("\r");
    lines({"25", "1", ""});
    const std::string box = screen_waiting(archive);
    EXPECT_TRUE(contains(box, "FILE ALREADY ARCHIVED;")) << box;
    EXPECT_TRUE(contains(box, "ON DISKETTE: HALF DOLLAR WALKING LIBERTY")) << box;
    // The same series archived again keeps the one-line box.
    s.close_all();
    const auto same = quarter.encode();
    // Now the index entry is the quarter itself, so there is no other series to warn about.
    write_bytes("A/COINMSTR.NDX", std::string(same.begin(), same.end()));
    open_master();
    keys = console::ScriptedBackend{};
    keys.watch(&con.screen());
    keys.keys("\r");
    keys.keys("\r");
    lines({"25", "1", ""});
    EXPECT_FALSE(contains(screen_waiting(archive), "ON DISKETTE"));
}

// A collection on a read-only folder opens, its lock is taken, everything that only reads
// works, and each function that writes stops at its first write with error 70, leaving
// every file as it was.
TEST_F(Durability, ReadOnlyFolderReadsAndRefusesWrites) {
    collection();
    s.close_all();
    write_bytes("COINSORT.NEW", "half a sort");  // a leftover start-up cannot remove here
    ReadOnlyFolder read_only(dir);
    if (!read_only.made) GTEST_SKIP() << "this run can make no folder read-only";
    const auto before = folder_contents(dir);

    {
        auto lock = data::lock_directory(dir.string());
        EXPECT_NE(lock, nullptr);
        EXPECT_EQ(data::lock_directory(dir.string()), nullptr) << "the lock must still exclude";
    }
    bool opened = false;
    try {
        opened = shell::open_master_at_start(s);
    } catch (const data::Error& f) {
        ADD_FAILURE() << "start-up failed with error " << f.number;
    }
    ASSERT_TRUE(opened);

    struct Case {
        const char* what;
        Menu menu;
        std::vector<const char*> lines;
        const char* keys_after;
        std::vector<const char*> lines_after;
        const char* shown;  // on the screen or on paper; null for a function that writes
    };
    const std::vector<Case> cases = {
        {"browse", edit_one, {"1", "1"}, "", {}, "1861"},
        {"print one file", print_one, {"1", "1"}, "\t\r", {}, "1861"},
        {"file list", file_list, {}, "\t\r", {}, "000025A1"},
        {"value report", report, {}, "w\t\r", {}, "WASHINGTON"},
        {"add entries",
         edit_one,
         {"1", "1"},
         "A",
         {"1950", "NEW", "12", "1", "1", "2", ""},
         nullptr},
        {"create new file",
         create,
         {"N", "NICKEL", "BUFFALO", "5", "1913", "Y", ""},
         "",
         {},
         nullptr},
        {"sort one file", sort_one, {"1", "1"}, "D", {""}, nullptr},
        {"delete one file", delete_one, {"1", "1", "Y", ""}, "", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.close_all();
        open_master();
        keys = console::ScriptedBackend{};
        keys.watch(&con.screen());
        paper_sink.lines.clear();
        for (const char* l : c.lines) keys.line(l);
        keys.keys(c.keys_after);
        for (const char* l : c.lines_after) keys.line(l);
        int error = -1;
        try {
            error = run_trapped(fn(c.menu));
        } catch (const console::ScriptExhausted&) {
            error = 0;  // waiting on its screen
        }
        if (c.shown != nullptr) {
            EXPECT_EQ(error, 0);
            std::string shown = screen();
            for (const std::string& l : paper()) shown += l + "\n";
            EXPECT_TRUE(contains(shown, c.shown)) << shown;
        } else {
            EXPECT_EQ(error, data::error::permission_denied) << screen();
        }
        s.close_all();
        EXPECT_EQ(folder_contents(dir), before);
    }
}

}  // namespace
}  // namespace quarvel::testing

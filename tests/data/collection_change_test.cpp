// A change of several files at once: the order of its calls, the names it refuses before it
// writes anything, and what recover_change makes of every journal a crash or a stranger can
// leave, hostile ones included.
#include "data/collection_change.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "data/collection_change_fixture.h"
#include "data/collection_check.h"
#include "data/failure.h"
#include "support/power_cut.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;

class CollectionChangeTest : public ChangeFixture {
  protected:
    void SetUp() override {
        write_before();
        outside = dir.parent_path() / (dir.filename().string() + "-outside");
        fs::create_directories(outside);
        std::ofstream(outside / "victim") << "not the collection's";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(outside, ec);
    }
    int failure_number(const std::function<void()>& f) {
        try {
            f();
        } catch (const data::Error& e) {
            return e.number;
        }
        return 0;
    }

    fs::path outside;
};

// The journal and the scratch files are durable before the first rename; the coin files
// that grow and the new ones go first, the indexes next, the files that shrink and the
// removals last, each round flushed before the next; the journal goes at the end.
TEST_F(CollectionChangeTest, EveryCallInItsOrder) {
    CallLog log(*real_fs);
    data::CollectionChange c(log, "");
    add_change(c);
    c.commit();
    EXPECT_FALSE(c.pending());
    EXPECT_EQ(snapshot(), with_folders(after_files()));
    const std::vector<std::string> expected = {
        "create COINMSTR.JNL", "write COINMSTR.JNL", "flush COINMSTR.JNL", "flush-folder .",
        // In the order of the rounds: the put order numbers the scratch files.
        "create COINMSTR.J2", "write COINMSTR.J2", "flush COINMSTR.J2",        //
        "create COINMSTR.J4", "write COINMSTR.J4", "flush COINMSTR.J4",        //
        "create A/COINMSTR.J6", "write A/COINMSTR.J6", "flush A/COINMSTR.J6",  //
        "create COINMSTR.J1", "write COINMSTR.J1", "flush COINMSTR.J1",        //
        "create A/COINMSTR.J5", "write A/COINMSTR.J5", "flush A/COINMSTR.J5",  //
        "create COINMSTR.J3", "write COINMSTR.J3", "flush COINMSTR.J3",        //
        "flush-folder .", "flush-folder A",                                    //
        "write COINMSTR.JNL", "flush COINMSTR.JNL",                            // the commit mark
        "rename COINMSTR.J2 000025A1", "rename COINMSTR.J4 000010A1",
        "rename A/COINMSTR.J6 A/000005A1.NDX", "flush-folder .", "flush-folder A",
        "rename COINMSTR.J1 COINMSTR", "rename A/COINMSTR.J5 A/COINMSTR.NDX", "flush-folder .",
        "flush-folder A",  //
        "rename COINMSTR.J3 000025A2", "remove 000001A1", "remove A/000050A1.NDX", "flush-folder .",
        "flush-folder A",  //
        "remove COINMSTR.JNL", "flush-folder ."};
    EXPECT_EQ(log.calls, expected);
}

TEST_F(CollectionChangeTest, NamesOutsideTheCollectionAreRefusedBeforeAnything) {
    const std::vector<std::uint8_t> bytes(40, 'x');
    const std::vector<std::string> names = {"COINMSTR.BAK",
                                            "COINMSTR.NEW",
                                            "COINSORT.NEW",
                                            "COINMSTR.JNL",
                                            "COINMSTR.J1",
                                            "A/COINMSTR.J1",
                                            "coinmstr",
                                            "../000025A1",
                                            "A/../COINMSTR",
                                            "A/..",
                                            "C/000025A1",
                                            "a/000050A1.NDX",
                                            "A/B/000050A1.NDX",
                                            "/tmp/000025A1",
                                            "",
                                            ".",
                                            "A/",
                                            "123456789",
                                            "A/COINMSTR",
                                            std::string("0000\0"
                                                        "5A1",
                                                        8)};
    for (const std::string& name : names) {
        data::CollectionChange c(fs, "");
        EXPECT_EQ(failure_number([&] { c.put(name, bytes); }), data::error::bad_file_name) << name;
        EXPECT_EQ(failure_number([&] { c.remove(name); }), data::error::bad_file_name) << name;
    }
    data::CollectionChange master(fs, "");
    EXPECT_EQ(failure_number([&] { master.remove("COINMSTR"); }), data::error::bad_file_name);
    // One file named twice, as a folder that ignores case would take it.
    for (const char* twin : {"000025A1", "000025a1"}) {
        data::CollectionChange c(fs, "");
        c.put("000025A1", bytes);
        EXPECT_EQ(failure_number([&] { c.remove(twin); }), data::error::illegal_function_call);
        EXPECT_EQ(failure_number([&] { c.put(twin, bytes); }), data::error::illegal_function_call);
    }
    EXPECT_EQ(snapshot(), with_folders(before_files()));
}

// A target that is a link, or a drive folder that is one, is refused before anything is
// written, and nothing is written through it.
TEST_F(CollectionChangeTest, LinksAreRefusedBeforeAnything) {
    struct Case {
        const char* what;
        std::function<void()> plant;
        const char* target;
        int number;
    };
    const std::vector<Case> cases = {
        {"a coin file that is a link",
         [&] {
             fs::remove(dir / "000025A1");
             fs::create_symlink(outside / "victim", dir / "000025A1");
         },
         "000025A1", data::error::path_access},
        {"a dangling link", [&] { fs::create_symlink(outside / "new", dir / "000099A1"); },
         "000099A1", data::error::path_access},
        {"drive folder A a link",
         [&] {
             fs::remove_all(dir / "A");
             fs::create_directory_symlink(outside, dir / "A");
         },
         "A/victim", data::error::path_access},
        {"drive folder B a file", [&] { write_bytes("B", "x"); }, "B/COINMSTR.NDX",
         data::error::path_not_found},
    };
    for (const Case& k : cases) {
        write_before();
        k.plant();
        const auto planted = snapshot();
        const auto victim = snapshot_of(outside);
        data::CollectionChange c(fs, "");
        c.put("000010A1", std::vector<std::uint8_t>(40, 'y'));
        c.put(k.target, std::vector<std::uint8_t>(40, 'x'));
        EXPECT_EQ(failure_number([&] { c.commit(); }), k.number) << k.what;
        EXPECT_FALSE(c.pending()) << k.what;
        EXPECT_EQ(snapshot(), planted) << k.what;
        EXPECT_EQ(snapshot_of(outside), victim) << k.what;
    }
}

TEST_F(CollectionChangeTest, AMissingDriveFolderIsMadeAndAMissingFileIsNoStep) {
    CallLog log(*real_fs);
    data::CollectionChange c(log, "");
    c.remove("000099A1");
    c.remove("B/000099A1.NDX");
    c.commit();
    EXPECT_TRUE(log.calls.empty()) << log.calls.front();

    data::CollectionChange made(fs, "");
    made.put("B/COINMSTR.NDX", {});
    made.put("B/000010A1.NDX", std::vector<std::uint8_t>(80, 'x'));
    made.commit();
    Files expected = with_folders(before_files());
    expected["B"] = "folder";
    expected["B/COINMSTR.NDX"] = "";
    expected["B/000010A1.NDX"] = std::string(80, 'x');
    EXPECT_EQ(snapshot(), expected);
}

// Fails the first call that the call log would write as `call` with EIO.
class FailOn : public data::ForwardingFileSystem {
  public:
    FailOn(data::FileSystem& inner, std::string call)
        : ForwardingFileSystem(inner), call_(std::move(call)) {}
    int create_new(const std::string& p) override {
        const int h = ForwardingFileSystem::create_new(p);
        names_[h] = p;
        return h;
    }
    void flush(int h) override {
        if (chosen("flush " + names_[h])) data::fail_with_errno(EIO, names_[h]);
        ForwardingFileSystem::flush(h);
    }
    void rename(const std::string& from, const std::string& to) override {
        if (chosen("rename " + from + " " + to)) data::fail_with_errno(EIO, from);
        ForwardingFileSystem::rename(from, to);
    }

  private:
    bool chosen(const std::string& call) {
        if (fired_ || call != call_) return false;
        return fired_ = true;
    }
    std::string call_;
    std::map<int, std::string> names_;
    bool fired_ = false;
};

// A failure before the commit mark takes back everything, the drive folder it made too; one
// after it leaves the change recorded, and the next writer (here the next commit) makes it.
TEST_F(CollectionChangeTest, AFailureIsTakenBackOrLeftForTheNextWriter) {
    for (const bool after_mark : {false, true}) {
        write_before();
        FailOn failing(*real_fs, after_mark ? "rename COINMSTR.J2 000025A1" : "flush COINMSTR.J4");
        data::CollectionChange c(failing, "");
        add_change(c);
        c.put("B/COINMSTR.NDX", {});
        EXPECT_EQ(failure_number([&] { c.commit(); }), data::error_number_for_errno(EIO));
        EXPECT_EQ(c.pending(), after_mark);
        if (!after_mark) {
            EXPECT_EQ(snapshot(), with_folders(before_files()));
            continue;
        }
        EXPECT_TRUE(exists("COINMSTR.JNL"));
        data::CollectionChange next(fs, "");
        next.put("000099A1", std::vector<std::uint8_t>(40, 'y'));
        next.commit();
        Files expected = with_folders(after_files());
        expected["B"] = "folder";
        expected["B/COINMSTR.NDX"] = "";
        expected["000099A1"] = std::string(40, 'y');
        EXPECT_EQ(snapshot(), expected);
    }
}

// Every journal a crash, a torn write or a stranger can leave: a torn one and a begun one
// are taken back, a committed one is finished, and one that fails a check is refused with
// its reason, the collection, the files outside it and the journal left exactly as they were;
// the collection check names only the refused ones.
TEST_F(CollectionChangeTest, EveryJournalIsFinishedTakenBackOrRefused) {
    enum class Then { refused, rolled_back, finished };
    struct Case {
        const char* what;
        std::string journal;
        Then then;
        const char* reason = "";
        std::function<void()> plant = {};
    };
    const std::string valid =
        "put 1 COINMSTR.J1 000025A1\nput 1 A/COINMSTR.J2 A/000099A1.NDX\nremove 3 000001A1\n";
    const std::string mark(data::journal_commit_mark);
    const auto sealed = [](const std::string& steps) { return data::sealed_journal(steps); };
    const auto committed = [&](const std::string& steps) { return sealed(steps) + mark; };
    std::string flipped = committed(valid);
    flipped[30] ^= 1;
    const std::string whole = committed(valid);
    const std::vector<Case> cases = {
        {"torn: the seal does not check", flipped, Then::rolled_back},
        {"torn: cut short", whole.substr(0, whole.size() / 2), Then::rolled_back},
        {"torn: empty", "", Then::rolled_back},
        {"torn: no journal at all", "hello\n", Then::rolled_back},
        {"begun", sealed(valid), Then::rolled_back},
        {"begun: the mark cut short", sealed(valid) + "com", Then::rolled_back},
        {"committed", whole, Then::finished},
        {"a name with a slash", committed("put 1 COINMSTR.J1 x/y\n"), Then::refused,
         "x/y is not in the collection folder"},
        {"a slash in a drive folder", committed("put 1 A/COINMSTR.J2 A/x/y\n"), Then::refused,
         "A/x/y is not a plain file name"},
        {"the folder above", committed("put 1 COINMSTR.J1 ..\n"), Then::refused,
         "not a plain file name"},
        {"out of a drive folder", committed("put 1 A/COINMSTR.J2 A/../../victim\n"), Then::refused,
         "not a plain file name"},
        {"another folder", committed("put 1 COINMSTR.J1 ../victim\n"), Then::refused,
         "not in the collection folder"},
        {"an absolute path", committed("remove 3 /tmp/victim\n"), Then::refused,
         "not in the collection folder"},
        {"the master file's backup", committed("put 1 COINMSTR.J1 COINMSTR.BAK\n"), Then::refused,
         "COINMSTR.BAK is not a plain file name"},
        {"the journal itself", committed("remove 1 COINMSTR.JNL\n"), Then::refused,
         "not a plain file name"},
        {"the master file removed", committed("remove 3 COINMSTR\n"), Then::refused,
         "a removal of the master file"},
        {"a coin file for a scratch file", committed("put 1 000025A2 COINMSTR\n"), Then::refused,
         "000025A2 is no scratch file beside COINMSTR"},
        {"a scratch file in another folder", committed("put 1 A/COINMSTR.J2 000025A1\n"),
         Then::refused, "no scratch file beside"},
        {"a name too long for a coin file", committed("put 1 COINMSTR.J1 123456789\n"),
         Then::refused, "longer than a coin-file name"},
        {"a zero byte", committed("put 1 COINMSTR.J1 0000\\x005A1\n"), Then::refused,
         "not a plain file name"},
        {"an escape cut short", committed("put 1 COINMSTR.J1 0000\\x4\n"), Then::refused,
         "written wrongly"},
        {"a plain byte escaped", committed("put 1 COINMSTR.J1 \\x41\n"), Then::refused,
         "written wrongly"},
        {"a round going back",
         committed("put 3 COINMSTR.J1 000025A2\nput 1 A/COINMSTR.J2 A/000099A1.NDX\n"),
         Then::refused, "step 2: a step out of order"},
        {"no such round", committed("put 4 COINMSTR.J1 000025A2\n"), Then::refused,
         "a step of no round"},
        {"a target twice", committed("put 1 COINMSTR.J1 000025A1\nremove 3 000025a1\n"),
         Then::refused, "named twice"},
        {"a scratch file twice",
         committed("put 1 COINMSTR.J1 000025A1\nput 1 coinmstr.j1 000025A2\n"), Then::refused,
         "named twice"},
        {"no such step", committed("rename 1 COINMSTR.J1 000025A1\n"), Then::refused,
         "a line that is no step"},
        {"two blanks", committed("put  1 COINMSTR.J1 000025A1\n"), Then::refused,
         "a line that is no step"},
        {"more after the mark", whole + "remove 3 000025A1\n", Then::refused,
         "more than its seal covers"},
        {"a link in place of a scratch file", committed("put 1 COINMSTR.J3 000025A1\n"),
         Then::refused, "COINMSTR.J3 is not a regular file",
         [&] { fs::create_symlink(outside / "victim", dir / "COINMSTR.J3"); }},
        {"drive folder A a link", committed("put 1 A/COINMSTR.J2 A/victim\n"), Then::refused,
         "the drive folder A is a link",
         [&] {
             fs::remove_all(dir / "A");
             fs::create_directory_symlink(outside, dir / "A");
             std::ofstream(outside / "COINMSTR.J2") << "planted";
         }},
        {"a folder to remove", committed("remove 3 000099A1\n"), Then::refused,
         "000099A1 is not a regular file", [&] { fs::create_directory(dir / "000099A1"); }},
        {"the journal a link", "", Then::refused, "a symbolic link",
         [&] {
             fs::remove(dir / "COINMSTR.JNL");
             std::ofstream(outside / "journal") << whole;
             fs::create_symlink(outside / "journal", dir / "COINMSTR.JNL");
         }},
        {"the journal a FIFO", "", Then::refused, "not a regular file",
         [&] {
             fs::remove(dir / "COINMSTR.JNL");
             ASSERT_EQ(::mkfifo((dir / "COINMSTR.JNL").c_str(), 0600), 0);
         }},
        {"the journal a folder", "", Then::refused, "not a regular file",
         [&] {
             fs::remove(dir / "COINMSTR.JNL");
             fs::create_directory(dir / "COINMSTR.JNL");
         }},
    };
    const std::string n(40, 'n'), m(40, 'm');
    for (const Case& k : cases) {
        write_before();
        fs::remove_all(outside);
        fs::create_directories(outside);
        std::ofstream(outside / "victim") << "not the collection's";
        write_bytes("COINMSTR.J1", n);
        write_bytes("A/COINMSTR.J2", m);
        write_bytes("COINMSTR.JNL", k.journal);
        if (k.plant) k.plant();
        const auto planted = snapshot();
        const auto beyond = snapshot_of(outside);
        bool found = false;
        for (const auto& f : data::check_collection(*real_fs, "", {"A", "B"})) {
            if (f.kind != data::FindingKind::change_journal) continue;
            found = true;
            EXPECT_NE(f.detail.find(k.reason), std::string::npos) << k.what << ": " << f.detail;
        }
        EXPECT_EQ(found, k.then == Then::refused) << k.what;
        if (k.then == Then::refused) {
            try {
                data::recover_change(fs, "");
                ADD_FAILURE() << k.what << ": followed";
            } catch (const data::Error& f) {
                EXPECT_EQ(f.number, data::error::path_access) << k.what;
                EXPECT_EQ(f.path, "COINMSTR.JNL") << k.what;
                EXPECT_NE(data::describe(f).find(k.reason), std::string::npos)
                    << k.what << ": " << data::describe(f);
            }
            EXPECT_EQ(snapshot(), planted) << k.what;
            EXPECT_EQ(snapshot_of(outside), beyond) << k.what;
            continue;
        }
        Files expected = with_folders(before_files());
        if (k.then == Then::finished) {
            expected["000025A1"] = n;
            expected["A/000099A1.NDX"] = m;
            expected.erase("000001A1");
        }
        EXPECT_EQ(data::recover_change(fs, ""),
                  k.then == Then::finished ? data::Recovery::finished : data::Recovery::rolled_back)
            << k.what;
        EXPECT_EQ(snapshot(), expected) << k.what;
        EXPECT_EQ(data::recover_change(fs, ""), data::Recovery::nothing) << k.what;
    }
}

// The collection folder named by a path, as a command given --data names it, from another
// current folder: every name of the change and of its journal lies in that folder.
TEST_F(CollectionChangeTest, ACollectionFolderNamedByItsPath) {
    fs::current_path(outside);
    const auto victim = snapshot_of(outside);
    {
        data::CollectionChange c(fs, dir.string());
        add_change(c);
        c.commit();
    }
    EXPECT_EQ(snapshot(), with_folders(after_files()));
    write_bytes("COINMSTR.J1", std::string(40, 'n'));
    write_bytes("COINMSTR.JNL",
                data::sealed_journal("put 1 COINMSTR.J1 000025A1\nremove 3 000010A1\n") +
                    std::string(data::journal_commit_mark));
    EXPECT_EQ(data::recover_change(fs, dir.string() + "/"), data::Recovery::finished);
    Files expected = with_folders(after_files());
    expected["000025A1"] = std::string(40, 'n');
    expected.erase("000010A1");
    EXPECT_EQ(snapshot(), expected);
    EXPECT_EQ(snapshot_of(outside), victim);
    fs::current_path(dir);
}

}  // namespace
}  // namespace quarvel::testing

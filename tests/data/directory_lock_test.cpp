// The folder's locks: one writer at a time, readers beside a writer only when it waits for
// them, each write and each read waiting for the other, and nothing planted or followed.
#include "data/directory_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <random>

#include "data/file_system.h"
#include "data/gated_file_system.h"
#include "support/read_only_folder.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DirectoryLockTest : public ::testing::Test {
  public:
    DirectoryLockTest() {
        std::random_device rd;
        root = fs::temp_directory_path() / ("quarvel-lock-test-" + std::to_string(rd()));
        fs::create_directories(root / "coins");
        dir = (root / "coins").string();
        gates = (root / "state" / "locks").string();
    }
    ~DirectoryLockTest() override {
        std::error_code ec;
        fs::current_path(previous, ec);
        fs::permissions(root / "coins", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    std::unique_ptr<data::DirectoryLock> writer(const std::string& gates_folder) {
        auto lock = data::lock_directory(dir, data::open_gate(gates_folder, dir));
        if (lock && lock->gate()) lock->gate()->release();
        return lock;
    }

    fs::path previous = fs::current_path();
    fs::path root;
    std::string dir, gates;
};

TEST_F(DirectoryLockTest, WhoGetsInBesideWhom) {
    struct Case {
        const char* holder;
        std::function<std::shared_ptr<void>(DirectoryLockTest&)> hold;
        bool reader_gets_in;
        bool writer_gets_in;
    };
    const std::vector<Case> cases = {
        {"nothing", [](DirectoryLockTest&) { return std::shared_ptr<void>(); }, true, true},
        {"a writer that lets readers in",
         [](DirectoryLockTest& t) { return std::shared_ptr<void>(t.writer(t.gates)); }, true,
         false},
        // Every earlier version, and a writer that could not make its gate.
        {"a writer without a gate",
         [](DirectoryLockTest& t) { return std::shared_ptr<void>(data::lock_directory(t.dir)); },
         false, false},
        // Another user, or another XDG_STATE_HOME: its gate is not the reader's.
        {"a writer whose gate is elsewhere",
         [](DirectoryLockTest& t) {
             return std::shared_ptr<void>(t.writer((t.root / "other").string()));
         },
         false, false},
        {"a reader",
         [](DirectoryLockTest& t) {
             return std::shared_ptr<void>(data::lock_for_reading(t.dir, t.gates));
         },
         true, false},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<void> held = c.hold(*this);
        EXPECT_EQ(data::lock_for_reading(dir, gates) != nullptr, c.reader_gets_in) << c.holder;
        // A writer without a gate never waits, so the row of a reader does not hang here; a
        // writer with one waits for the reader, below.
        EXPECT_EQ(data::lock_directory(dir) != nullptr, c.writer_gets_in) << c.holder;
        if (std::string(c.holder) != "a reader") {
            EXPECT_EQ(writer(gates) != nullptr, c.writer_gets_in) << c.holder;
        }
    }
    // Nothing of the locks is in the collection folder.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(DirectoryLockTest, AWriteAndAReadWaitForEachOther) {
    auto lock = writer(gates);
    ASSERT_TRUE(lock && lock->gate());
    data::WriteGate& gate = *lock->gate();

    gate.hold();
    auto reading = std::async(std::launch::async,
                              [&] { return data::lock_for_reading(dir, gates) != nullptr; });
    EXPECT_EQ(reading.wait_for(150ms), std::future_status::timeout) << "read during a write";
    gate.release();
    ASSERT_EQ(reading.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(reading.get());

    auto read = data::lock_for_reading(dir, gates);
    ASSERT_TRUE(read);
    auto writing = std::async(std::launch::async, [&] { gate.hold(); });
    EXPECT_EQ(writing.wait_for(150ms), std::future_status::timeout) << "write during a read";
    read.reset();
    EXPECT_EQ(writing.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(gate.held());
}

TEST_F(DirectoryLockTest, AWriterStartingWaitsForAReadThenKeepsTheNextReaderWaiting) {
    auto read = data::lock_for_reading(dir, gates);
    ASSERT_TRUE(read);
    auto starting = std::async(
        std::launch::async, [&] { return data::lock_directory(dir, data::open_gate(gates, dir)); });
    EXPECT_EQ(starting.wait_for(150ms), std::future_status::timeout);
    read.reset();
    ASSERT_EQ(starting.wait_for(5s), std::future_status::ready);
    auto lock = starting.get();
    ASSERT_TRUE(lock && lock->gate());
    // A writing subcommand keeps the gate for its whole run.
    EXPECT_TRUE(lock->gate()->held());
    auto reading = std::async(std::launch::async,
                              [&] { return data::lock_for_reading(dir, gates) != nullptr; });
    EXPECT_EQ(reading.wait_for(150ms), std::future_status::timeout);
    lock.reset();
    ASSERT_EQ(reading.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(reading.get());
}

TEST_F(DirectoryLockTest, AGateIsNeverALinkOrAFifo) {
    // The gate's own name planted as a link, then as a FIFO: refused, nothing followed, no
    // wait; the writer goes on alone and readers are refused beside it.
    fs::create_directories(gates);
    struct stat st = {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    char name[64];
    std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    const fs::path gate_file = fs::path(gates) / name;
    const fs::path target = root / "target";
    fs::create_symlink(target, gate_file);
    EXPECT_EQ(data::open_gate(gates, dir), nullptr);
    EXPECT_FALSE(fs::exists(target));
    fs::remove(gate_file);
    ASSERT_EQ(::mkfifo(gate_file.c_str(), 0600), 0);
    EXPECT_EQ(data::open_gate(gates, dir), nullptr);
    {
        auto lock = writer(gates);
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock->gate(), nullptr);
        EXPECT_EQ(data::lock_for_reading(dir, gates), nullptr);
    }
    // The gates folder itself a link.
    fs::remove_all(root / "state");
    fs::create_directories(root / "elsewhere");
    fs::create_directories(root / "state");
    fs::create_directory_symlink(root / "elsewhere", gates);
    EXPECT_EQ(data::open_gate(gates, dir), nullptr);
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

TEST_F(DirectoryLockTest, AReadOnlyCollectionIsReadBesideItsWriter) {
    auto lock = writer(gates);
    ASSERT_TRUE(lock && lock->gate());
    ReadOnlyFolder read_only(dir);
    if (!read_only.made) GTEST_SKIP() << "no way to make a folder read-only here";
    EXPECT_NE(data::lock_for_reading(dir, gates), nullptr);
    lock.reset();
    EXPECT_NE(data::lock_for_reading(dir, gates), nullptr);
}

// Every call that may change a file or a folder keeps readers out; reading does not.
TEST_F(DirectoryLockTest, TheGatedFileSystemHoldsTheGateForEveryChange) {
    const auto real = data::make_posix_file_system();
    const std::string file = dir + "/F", other = dir + "/G";
    {
        const int h = real->open(file);
        real->write_at(h, 0, "x", 1);
        real->close(h);
    }
    struct Call {
        const char* name;
        bool changes;
        std::function<void(data::FileSystem&)> run;
    };
    const std::vector<Call> calls = {
        {"open of an existing file", false, [&](data::FileSystem& f) { f.close(f.open(file)); }},
        {"open_read", false, [&](data::FileSystem& f) { f.close(f.open_read(file)); }},
        {"read_at", false,
         [&](data::FileSystem& f) {
             char c;
             const int h = f.open_read(file);
             f.read_at(h, 0, &c, 1);
             f.close(h);
         }},
        {"list_folder", false, [&](data::FileSystem& f) { f.list_folder(dir); }},
        // The printer file and the log ask these of every file they open.
        {"open_identity", false,
         [&](data::FileSystem& f) {
             const int h = f.open_read(file);
             EXPECT_EQ(f.open_identity(h), real->identity(file));
             f.close(h);
         }},
        {"target_kind", false,
         [&](data::FileSystem& f) { EXPECT_EQ(f.target_kind(file), data::FileKind::regular); }},
        {"open of a new file", true, [&](data::FileSystem& f) { f.close(f.open(other)); }},
        {"create_new", true, [&](data::FileSystem& f) { f.close(f.create_new(dir + "/N")); }},
        {"write_at", true,
         [&](data::FileSystem& f) {
             const int h = real->open(file);
             f.write_at(h, 0, "y", 1);
             real->close(h);
         }},
        {"truncate", true,
         [&](data::FileSystem& f) {
             const int h = real->open(file);
             f.truncate(h, 1);
             real->close(h);
         }},
        {"link", true, [&](data::FileSystem& f) { f.link(file, dir + "/L"); }},
        {"rename", true, [&](data::FileSystem& f) { f.rename(dir + "/L", dir + "/M"); }},
        {"remove", true, [&](data::FileSystem& f) { f.remove(dir + "/M"); }},
        {"make_folder", true, [&](data::FileSystem& f) { f.make_folder(dir + "/D", 0755); }},
        {"remove_folder", true, [&](data::FileSystem& f) { f.remove_folder(dir + "/D"); }},
        {"create_folder", true, [&](data::FileSystem& f) { f.create_folder(dir + "/E"); }},
        {"create_private_folder", true,
         [&](data::FileSystem& f) { f.create_private_folder(dir + "/P"); }},
    };
    auto lock = writer(gates);
    ASSERT_TRUE(lock && lock->gate());
    data::GatedFileSystem gated(*real, *lock->gate());
    for (const Call& c : calls) {
        lock->gate()->release();
        c.run(gated);
        EXPECT_EQ(lock->gate()->held(), c.changes) << c.name;
    }
}

}  // namespace
}  // namespace quarvel::testing

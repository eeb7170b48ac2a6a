// Backup and restore with hostile names, long files, drive folders reached through links,
// folders that ignore case, a memory limit and two restores at once.
#include <archive.h>
#include <archive_entry.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "backups/backup_reader.h"
#include "backups/gzip_inflate.h"
#include "backups/sha256.h"
#include "cli/backup.h"
#include "cli/check.h"
#include "cli/cli_fixture.h"
#include "data/directory_lock.h"
#include "data/drive_folders.h"
#include "support/case_folding_file_system.h"
#include "support/harness.h"
#include "support/large_collection.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;

// The shell's `command -v` exits 0 when it finds the tool, so the test's answer is the exit status
// alone. The name goes into the command unquoted and has to be one plain word.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Status of a shell command, run with `sh -c`.
int shell(const std::string& command) {
    const int s = std::system(command.c_str());
    // std::system gives a wait status, not an exit code, and WEXITSTATUS has a meaning just when
    // WIFEXITED holds. An exit code lies between 0 and 255, so -1 for a command ended by a signal
    // cannot be mistaken for one.
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

// Single quotes stop the shell from expanding or splitting the path. The path must hold no single
// quote itself, since that would end the quoting early.
std::string in_quotes(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A tar.gz of (member, bytes) written as it is, for archives quarvel backup would not write.
void write_tar(const fs::path& to, const std::vector<std::pair<std::string, std::string>>& entries,
               std::uint64_t zeros_after = 0) {
    // Entries go out in the order given, with repeats kept, so a caller can put the MANIFEST in
    // the wrong place or write a member twice.
    archive* w = archive_write_new();
    archive_write_add_filter_gzip(w);
    archive_write_set_format_ustar(w);
    // A failed ASSERT returns from this helper and not from the calling test, which then goes on
    // with no archive written.
    ASSERT_EQ(archive_write_open_filename(w, to.c_str()), ARCHIVE_OK);
    for (const auto& [name, bytes] : entries) {
        archive_entry* n = archive_entry_new();
        archive_entry_set_pathname(n, name.c_str());
        // The tar header comes before the data and holds the length, so the size has to be set
        // before archive_write_header is called.
        archive_entry_set_size(n, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(n, AE_IFREG);
        archive_entry_set_perm(n, 0644);
        archive_write_header(w, n);
        archive_write_data(w, bytes.data(), bytes.size());
        archive_entry_free(n);
    }
    if (zeros_after > 0) {  // one more member of that many zero bytes, written in pieces
        archive_entry* n = archive_entry_new();
        // The extra member has a fixed name, so a caller that passes zeros_after must list
        // 000001A1 in its own MANIFEST if the restore is to get as far as the data.
        archive_entry_set_pathname(n, "000001A1");
        archive_entry_set_size(n, static_cast<la_int64_t>(zeros_after));
        archive_entry_set_filetype(n, AE_IFREG);
        archive_entry_set_perm(n, 0644);
        archive_write_header(w, n);
        // One block of 1 MiB is written over and over, which keeps this process small however long
        // the member is. For 160 MiB the loop below runs 160 times.
        const std::string block(1 << 20, '\0');
        for (std::uint64_t left = zeros_after; left > 0;) {
            // The last piece may be shorter than a block. Without the min, more bytes than the
            // header declares would be offered, and `left`, being unsigned, would wrap round
            // instead of reaching 0.
            const std::size_t n_bytes = std::min<std::uint64_t>(left, block.size());
            archive_write_data(w, block.data(), n_bytes);
            left -= n_bytes;
        }
        archive_entry_free(n);
    }
    // Closing writes the end of the archive and flushes the gzip stream. A reader that opened the
    // file before this could find it cut short.
    archive_write_close(w);
    archive_write_free(w);
}

// Gives each test a small collection of two files, COINMSTR and the one coin file it names. The
// counts the tests expect, such as "2 files", start from that. Backups go to `root` and not into
// the collection folder, so a snapshot of the collection does not pick them up.
class BackupRestoreTest : public CliTest {
  public:
    void SetUp() override {
        write_master({description(1, "CENT", "A", 1, "1900", "000001A1")});
        write_coins("000001A1", {coin("1900", "", "12", 1, 2, 1)});
    }
    std::string backup_path() const { return (root / "coins.tar.gz").string(); }
    int backup(cli::BackupOptions b = {}) {
        // The default path is filled in just when a test has set no output, so a test can choose
        // another name and still use this helper.
        if (b.output.empty()) b.output = backup_path();
        return cli::run_backup(context(), b);
    }
};

TEST_F(BackupRestoreTest, NamesOfEveryByteRoundTripAndCheckBySha256sum) {
    // Every byte from 32 to 255 but "/", and the control bytes import and the screens let in.
    std::string bytes;
    for (int b = 0x20; b <= 0xFF; ++b)
        if (b != '/') bytes.push_back(static_cast<char>(b));
    bytes += "\x1b\n\t\r\\";
    std::vector<data::FileDescription> master;
    for (std::size_t at = 0; at < bytes.size(); at += 7) {
        // A leading blank names no file, and a trailing one is padding.
        const std::string name = "Z" + bytes.substr(at, 7);
        master.push_back(description(1, "CENT", "N", 1, "1900", name));
        write_coins(name, {coin("1900", "", "12", 1, static_cast<float>(at), 1)});
    }
    write_master(master);
    fs::remove(dir / "000001A1");
    ASSERT_EQ(backup(), 0) << err.str();
    const auto before = snapshot();
    const fs::path restored = root / "restored";
    ASSERT_EQ(cli::run_restore(context(restored), {backup_path()}), 0) << err.str();
    EXPECT_EQ(snapshot(restored), before);

    if (!have("tar") || !have("sha256sum")) GTEST_SKIP() << "no tar or sha256sum to check by hand";
    const fs::path by_hand = root / "by-hand";
    fs::create_directories(by_hand);
    ASSERT_EQ(shell("cd " + in_quotes(by_hand) + " && tar xzf " + in_quotes(backup_path())), 0);
    EXPECT_EQ(shell("cd " + in_quotes(by_hand) + " && sha256sum --quiet -c SHA256SUMS"), 0);
    // The MANIFEST keeps one line per file and one for its modification time, whatever the
    // names hold, beside the lines of what the backup records of itself.
    std::istringstream manifest(read_bytes(by_hand / "MANIFEST"));
    long file_lines = 0, time_lines = 0;
    for (std::string line; std::getline(manifest, line);) {
        if (line.starts_with("# modified: ")) {
            ++time_lines;
        } else if (!line.starts_with("# ")) {
            ++file_lines;
        }
    }
    EXPECT_EQ(file_lines, static_cast<long>(master.size()) + 1);
    EXPECT_EQ(time_lines, file_lines);
}

TEST_F(BackupRestoreTest, RestoresABackupWrittenBeforeNamesWereEscaped) {
    const fs::path restored = root / "old";
    ASSERT_EQ(cli::run_restore(context(restored), {QUARVEL_TEST_DATA "/older_backup.tar.gz"}), 0)
        << err.str();
    EXPECT_EQ(out.str(), "restored 10 files into " + restored.string() + "\n");
    const std::map<std::string, std::string> sums = {
        {"COINMSTR", "27d953cfe66982f0857e17775eacf30eea017d782294dd596dd78bf957ec0a6f"},
        {"000001A2", "8be4de23bfb354237eab5953b1c8a3ece97d4495785f4fa6ad99b61a2a107397"},
        {"A/COINMSTR.NDX", "94bf13c19ea9d60beb25f355bbbe5a9c7f74ae60d7514ae8d56e8e25799d9a59"},
    };
    const auto files = snapshot(restored);
    EXPECT_EQ(files.size(), 10u);
    for (const auto& [name, sum] : sums)
        EXPECT_EQ(backups::sha256_hex(files.at(name)), sum) << name;
}

TEST_F(BackupRestoreTest, AFileLongerThan2GiBIsRefusedNotCutShort) {
    // The first length is one byte past the limit of 2147483647. The second, 2^32 + 40, would
    // become 40 if it were kept in 32 bits, and a huge file would pass for a tiny one.
    for (std::uint64_t length : {std::uint64_t{1} << 31, (std::uint64_t{1} << 32) + 40}) {
        fs::resize_file(dir / "000001A1", length);  // sparse: no disk used
        EXPECT_EQ(backup(), cli::status::io_error) << length;
        EXPECT_NE(err.str().find("000001A1 is longer than 2147483647 bytes; see quarvel check"),
                  std::string::npos)
            << err.str();
        EXPECT_FALSE(fs::exists(backup_path()));
        for (const auto& e : fs::directory_iterator(root))  // nor its scratch file
            EXPECT_EQ(e.path().filename().string().find("coins.tar.gz"), std::string::npos);
    }
}

// A backup named like a file of the collection it copies would take that file's place in
// the folder, however the name is spelt.
TEST_F(BackupRestoreTest, ABackupNeverTakesTheNameOfACollectionFile) {
    // A hard link is the same file under a second name outside the collection, so comparing paths
    // would not show that writing to it replaces 000001A1.
    fs::create_hard_link(dir / "000001A1", root / "alias");
    // Four ways to hit the collection: a name that does not exist yet, a coin file by its own
    // path, the master in lower case, and the hard link.
    for (const std::string& name : {(dir / "COINSORT.NEW").string(), (dir / "000001A1").string(),
                                    (dir / "coinmstr").string(), (root / "alias").string()}) {
        SCOPED_TRACE(name);
        const std::string before = read_bytes(dir / "000001A1");
        cli::BackupOptions b;
        b.output = name;
        EXPECT_EQ(backup(b), cli::status::cant_create) << err.str();
        EXPECT_NE(err.str().find("will not write " + name), std::string::npos) << err.str();
        // The refusal has to come before the output is created, since even an empty COINSORT.NEW
        // would be a new file in the collection.
        EXPECT_FALSE(fs::exists(dir / "COINSORT.NEW"));
        EXPECT_EQ(read_bytes(dir / "000001A1"), before);
        // Emptied so that the next round's search cannot match a message left from this one.
        err.str("");
    }
}

TEST_F(BackupRestoreTest, ACoinFileThatIsALinkIsNamedAndLeftOut) {
    // The functions refuse to open it (error 75); the backup says it has not got it.
    write_master({description(1, "CENT", "A", 1, "1900", "000001A1"),
                  description(1, "CENT", "B", 1, "1900", "LINKED")});
    write_bytes(root / "outside", std::string(40, 'x'));
    fs::create_symlink(root / "outside", dir / "LINKED");
    // A linked coin file does not make the backup fail. The status stays 0, and the message and
    // the lower count tell the user what is missing.
    ASSERT_EQ(backup(), 0) << err.str();
    EXPECT_NE(err.str().find("LINKED is not a regular file and is left out"), std::string::npos)
        << err.str();
    // The master names two coin files, but just COINMSTR and 000001A1 are counted. The 40 bytes
    // behind the link stay out.
    EXPECT_EQ(out.str(), backup_path() + ": 2 files\n");
}

TEST_F(BackupRestoreTest, ACollectionOfOneFileIsCountedAsOne) {
    write_master({description(0, "CENT", "A", 1, "1900", "")});
    ASSERT_EQ(backup(), 0) << err.str();
    EXPECT_EQ(out.str(), backup_path() + ": 1 file\n");
    out.str("");
    const fs::path restored = root / "restored";
    ASSERT_EQ(cli::run_restore(context(restored), {backup_path()}), 0) << err.str();
    EXPECT_EQ(out.str(), "restored 1 file into " + restored.string() + "\n");
}

// Flips one bit near the start of what is written to files made fresh: a disk or a driver that
// loses a write without saying so.
class FlippingFileSystem : public data::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    int create_new(const std::string& p) override {
        const int h = ForwardingFileSystem::create_new(p);
        // The handle is kept so that write_at can tell files created through this object from
        // files opened in some other way, which are written unchanged.
        fresh_.push_back(h);
        return h;
    }
    void write_at(int h, std::uint64_t off, const void* buf, std::size_t n) override {
        // The change is made once, in a fresh file, and in a write of at least 64 bytes, so index
        // 40 is inside the buffer. Other writes pass through untouched.
        if (std::find(fresh_.begin(), fresh_.end(), h) == fresh_.end() || n < 64 || done_)
            return ForwardingFileSystem::write_at(h, off, buf, n);
        // The change is made in a copy. The caller's buffer stays right and the call reports no
        // error, so reading the file back is the way left to notice the difference.
        std::string bytes(static_cast<const char*>(buf), n);
        bytes[40] ^= 0x10;  // inside the compressed stream, past its header
        done_ = true;
        ForwardingFileSystem::write_at(h, off, bytes.data(), n);
    }

  private:
    std::vector<int> fresh_;
    bool done_ = false;
};

TEST_F(BackupRestoreTest, ABackupIsReadBackBeforeItTakesItsName) {
    FlippingFileSystem flipping(*real_fs);
    std::ostringstream o, e;
    cli::BackupOptions b;
    b.output = backup_path();
    // The context is built by hand so that the backup goes through the flipping file system, with
    // output streams of its own.
    EXPECT_EQ(cli::run_backup(cli::Context{dir.string(), flipping, o, e, nullptr}, b),
              cli::status::io_error);
    EXPECT_NE(e.str().find(backup_path()), std::string::npos) << e.str();
    // The user asked for coins.tar.gz, so the message has to name that path and not the temporary
    // one the bytes were written to.
    EXPECT_EQ(e.str().find(".partial"), std::string::npos) << "a scratch name shown: " << e.str();
    for (const auto& f : fs::directory_iterator(root))
        EXPECT_EQ(f.path().filename().string().find("coins.tar.gz"), std::string::npos);
}

TEST_F(BackupRestoreTest, DriveFoldersFollowTheOneRule) {
    // The stick holds two files. With the two of the collection they make the "4 files" expected
    // below.
    const fs::path stick = root / "stick";
    fs::create_directories(stick);
    write_bytes(stick / "COINMSTR.NDX", std::string(68, ' '));
    write_bytes(stick / "000001A1.NDX", std::string(40, '\1'));
    fs::create_directory_symlink(stick, root / "mounted");

    // A folder the user named through a link is followed, as Archive follows it.
    cli::BackupOptions b;
    b.drive_a = (root / "mounted").string();
    ASSERT_EQ(backup(b), 0) << err.str();
    EXPECT_EQ(out.str(), backup_path() + ": 4 files\n");
    EXPECT_NE(err.str().find("drive folder A (" + b.drive_a + "): 2 files"), std::string::npos)
        << err.str();
    // No drive_b is set, so the default, B inside the collection, is looked for. Its absence is
    // reported and the backup still succeeds.
    EXPECT_NE(err.str().find("drive folder B (" + (dir / "B").string() + ") not found"),
              std::string::npos)
        << err.str();
    const fs::path restored = root / "restored";
    ASSERT_EQ(cli::run_restore(context(restored), {backup_path()}), 0) << err.str();
    EXPECT_EQ(read_bytes(restored / "A" / "000001A1.NDX"), std::string(40, '\1'));

    // The default A inside the collection as a link: named, and no backup.
    fs::remove(backup_path());
    // The target is the same stick that was accepted above. What changes the answer is that the
    // link now stands in the default place and was not named by the user. The earlier backup is
    // gone, so the last check shows that no new one was made.
    fs::create_directory_symlink(stick, dir / "A");
    EXPECT_EQ(backup(), cli::status::io_error);
    EXPECT_NE(err.str().find((dir / "A").string() + " is a symbolic link"), std::string::npos)
        << err.str();
    EXPECT_FALSE(fs::exists(backup_path()));

    struct Case {
        const char* what;
        std::string setting;
        data::DriveFolderState state;
    };
    // B becomes a real folder and C is not created, which gives the table below a plain default
    // folder and a missing one.
    fs::create_directories(dir / "B");
    fs::create_symlink(root / "nowhere", root / "dangling");
    write_bytes(root / "plain", "x");
    for (const Case& c : std::vector<Case>{
             {"default link", "A", data::DriveFolderState::link_refused},
             {"default folder", "B", data::DriveFolderState::folder},
             {"user link", (root / "mounted").string(), data::DriveFolderState::folder},
             {"user dangling link", (root / "dangling").string(), data::DriveFolderState::missing},
             {"user file", (root / "plain").string(), data::DriveFolderState::not_a_folder},
             {"missing", "C", data::DriveFolderState::missing}}) {
        // A short setting such as "A" is looked up inside the collection, while the full paths
        // stand for folders the user named. A user's link that leads nowhere counts as missing,
        // not as a refused link.
        EXPECT_EQ(data::find_drive_folder(*real_fs, dir.string(), c.setting).state, c.state)
            << c.what;
    }
}

// One MANIFEST line, as backup writes it for a plain name.
std::string manifest_line(const std::string& bytes, const std::string& member) {
    return backups::sha256_hex(bytes) + "  " + std::to_string(bytes.size()) + "  " + member + "\n";
}

TEST_F(BackupRestoreTest, ACoinFileNamedAsADriveIsRestoredBesideTheDrivesFiles) {
    // Import takes B as a plain name when drive folder B lies elsewhere.
    write_master({description(1, "CENT", "A", 1, "1900", "000001A1"),
                  description(1, "DIME", "M", 10, "1916", "B")});
    write_coins("B", {coin("1916", "", "60", 1, 10, 5)});
    const fs::path stick = root / "stick";
    fs::create_directories(stick);
    write_bytes(stick / "COINMSTR.NDX", std::string(68, ' '));
    cli::BackupOptions b;
    b.drive_b = stick.string();
    ASSERT_EQ(backup(b), 0) << err.str();
    const fs::path restored = root / "restored";
    ASSERT_EQ(cli::run_restore(context(restored), {backup_path()}), 0) << err.str();
    EXPECT_EQ(read_bytes(restored / "B"), read_bytes(dir / "B"));
    EXPECT_EQ(read_bytes(restored / "archive-drive-B" / "COINMSTR.NDX"), std::string(68, ' '));
    EXPECT_NE(err.str().find("the coin file B and \"archive-drive-B/COINMSTR.NDX\" of drive folder "
                             "B cannot both be B; the drive folder is restored as " +
                             (restored / "archive-drive-B").string()),
              std::string::npos)
        << err.str();
    // tar unpacks it the same way.
    if (have("tar")) {
        const fs::path by_hand = root / "by-hand";
        fs::create_directories(by_hand);
        ASSERT_EQ(shell("cd " + in_quotes(by_hand) + " && tar xzf " + in_quotes(backup_path())), 0);
        EXPECT_TRUE(fs::is_regular_file(by_hand / "archive-drive-B" / "COINMSTR.NDX"));
    }

    // A backup written before drive folders had their own member names holds B and B/...
    const std::string master = read_bytes(dir / "COINMSTR"), coins = read_bytes(dir / "B");
    const std::string index(68, ' ');
    const fs::path older = root / "older.tar.gz";
    write_tar(older, {{"MANIFEST", manifest_line(master, "COINMSTR") + manifest_line(coins, "B") +
                                       manifest_line(index, "B/COINMSTR.NDX")},
                      {"COINMSTR", master},
                      {"B", coins},
                      {"B/COINMSTR.NDX", index}});
    const fs::path again = root / "again";
    ASSERT_EQ(cli::run_restore(context(again), {older.string()}), 0) << err.str();
    EXPECT_EQ(read_bytes(again / "B"), coins);
    EXPECT_EQ(read_bytes(again / "archive-drive-B" / "COINMSTR.NDX"), index);
}

TEST_F(BackupRestoreTest, ACoinFileWhereADriveFolderWouldBeIsTakenAndFoundByCheck) {
    write_master({description(1, "CENT", "A", 1, "1900", "000001A1"),
                  description(1, "DIME", "M", 10, "1916", "A")});
    write_coins("A", {coin("1916", "", "60", 1, 10, 5)});
    ASSERT_EQ(backup(), 0) << err.str();
    EXPECT_EQ(out.str(), backup_path() + ": 3 files\n");
    EXPECT_NE(err.str().find("drive folder A (" + (dir / "A").string() +
                             ") not found: a coin file has its name"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(cli::run_check(context(), {}), cli::status::failed);
    EXPECT_NE(out.str().find("A: COIN FILE A HAS THE NAME OF DRIVE FOLDER A, SO NOTHING CAN BE "
                             "ARCHIVED THERE; COPY IT WITH CREATE NEW FILE"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("[drive_name_taken]"), std::string::npos) << out.str();
}

TEST_F(BackupRestoreTest, TheGzipStreamEndsTheFileAndUnpacksByHand) {
    // One gzip member, and (2.4 MB of records) several, compressed side by side.
    for (const std::size_t members : {1, 5}) {
        SCOPED_TRACE(members);
        if (members > 1) {
            fs::remove(dir / "000001A1");
            write_large_collection(dir, 2, 30000);
        }
        fs::remove(backup_path());
        ASSERT_EQ(backup(), 0) << err.str();
        const auto in_gzip = gzip_members_of(read_bytes(backup_path()));
        ASSERT_TRUE(in_gzip);
        EXPECT_EQ(in_gzip->size(), members);
        const fs::path restored = root / ("restored-" + std::to_string(members));
        ASSERT_EQ(cli::run_restore(context(restored), {backup_path()}), 0) << err.str();
        EXPECT_TRUE(snapshot(restored) == snapshot());

        if (!have("gzip") || !have("tar") || !have("sha256sum"))
            GTEST_SKIP() << "no gzip, tar or sha256sum";
        // gzip -tv exits 2 for zeros after the stream ("trailing zero bytes ignored").
        EXPECT_EQ(shell("gzip -tv " + in_quotes(backup_path()) + " 2>/dev/null"), 0);
        const fs::path by_hand = root / ("by-hand-" + std::to_string(members));
        fs::create_directories(by_hand);
        ASSERT_EQ(shell("cd " + in_quotes(by_hand) + " && tar xzf " + in_quotes(backup_path())), 0);
        EXPECT_EQ(shell("cd " + in_quotes(by_hand) + " && sha256sum --quiet -c SHA256SUMS"), 0);
    }
}

// Another backup to the same name finishes between this one's look at the name and the end.
class OtherBackupFirst : public data::ForwardingFileSystem {
  public:
    OtherBackupFirst(data::FileSystem& inner, fs::path target)
        : ForwardingFileSystem(inner), target_(std::move(target)) {}
    void rename(const std::string& from, const std::string& to) override {
        plant(to), ForwardingFileSystem::rename(from, to);
    }
    void link(const std::string& existing, const std::string& new_name) override {
        plant(new_name), ForwardingFileSystem::link(existing, new_name);
    }

  private:
    void plant(const std::string& to) {
        if (to == target_.string() && !fs::exists(target_)) std::ofstream(target_) << "the other";
    }
    fs::path target_;
};

TEST_F(BackupRestoreTest, TwoBackupsToOneNameNeverReplaceEachOther) {
    OtherBackupFirst other(*real_fs, backup_path());
    std::ostringstream o, e;
    cli::BackupOptions b;
    b.output = backup_path();
    EXPECT_EQ(cli::run_backup(cli::Context{dir.string(), other, o, e, nullptr}, b),
              cli::status::cant_create);
    EXPECT_NE(e.str().find("quarvel: " + backup_path() +
                           " exists; a backup never replaces another file\n"),
              std::string::npos)
        << e.str();
    EXPECT_EQ(read_bytes(backup_path()), "the other");
    for (const auto& f : fs::directory_iterator(root))
        EXPECT_EQ(f.path().string().find(".partial"), std::string::npos) << f.path();
}

// Adds nothing to the fixture. It gives the tests of bad archives a group name of their own with
// the same SetUp.
class RefusedArchives : public BackupRestoreTest {};

TEST_F(RefusedArchives, ListsThatDoNotAgreeAreRefusedAndNothingIsLeft) {
    const std::string coin_bytes = read_bytes(dir / "000001A1");
    const std::string master = read_bytes(dir / "COINMSTR");
    const auto line = [](const std::string& bytes, std::uint64_t length, const std::string& name) {
        return backups::sha256_hex(bytes) + "  " + std::to_string(length) + "  " + name + "\n";
    };
    const std::string good_manifest =
        line(master, master.size(), "COINMSTR") + line(coin_bytes, coin_bytes.size(), "000001A1");
    using Entries = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        Entries entries;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a name listed twice",
         {{"MANIFEST", good_manifest + line(coin_bytes, coin_bytes.size(), "000001A1")},
          {"COINMSTR", master},
          {"000001A1", coin_bytes}},
         "in the MANIFEST twice"},
        {"an entry twice",
         {{"MANIFEST", good_manifest},
          {"COINMSTR", master},
          {"000001A1", coin_bytes},
          {"000001A1", coin_bytes}},
         "is in it twice"},
        {"an entry longer than its line",
         {{"MANIFEST", good_manifest}, {"COINMSTR", master}, {"000001A1", coin_bytes + "x"}},
         "does not have the length the MANIFEST gives"},
        {"a length past 2^31-1",
         {{"MANIFEST", line(master, master.size(), "COINMSTR") +
                           line(coin_bytes, std::uint64_t{1} << 31, "000001A1")},
          {"COINMSTR", master}},
         "000001A1 is longer than 2147483647 bytes"},
        {"the MANIFEST not first",
         {{"COINMSTR", master}, {"MANIFEST", line(master, master.size(), "COINMSTR")}},
         "no MANIFEST at its start"},
        {"sums that disagree",
         {{"MANIFEST", good_manifest},
          {"SHA256SUMS", backups::sha256_hex("x") + "  COINMSTR\n"},
          {"COINMSTR", master},
          {"000001A1", coin_bytes}},
         "SHA256SUMS does not agree"},
        {"a second spelling of a name",
         {{"MANIFEST", good_manifest}, {"COINMSTR", master}, {"\xe2\x98\xba", "x"}},
         "refused entry"},
        {"a line cut short",
         {{"MANIFEST", good_manifest + backups::sha256_hex("") + "  0"}, {"COINMSTR", master}},
         "a MANIFEST line that cannot be read"},
    };
    for (const Case& c : cases) {
        const fs::path archive = root / "bad.tar.gz";
        write_tar(archive, c.entries);
        const fs::path target = root / "target";
        EXPECT_EQ(cli::run_restore(context(target), {archive.string()}), cli::status::data_error)
            << c.what;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.what << ": " << err.str();
        EXPECT_FALSE(fs::exists(target)) << c.what;
    }
}

// Restore in a child whose address space may grow by `limit` bytes; its exit status, or -1
// when a signal ended it.
int restore_under_limit(BackupRestoreTest& t, const fs::path& archive, std::size_t limit,
                        const fs::path& target, const fs::path& message) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // libarchive and what it loads are mapped before the limit is measured.
        backups::verify_backup(t.fs, t.backup_path());
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        const rlim_t now =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        const rlimit r{now + limit, now + limit};
        ::setrlimit(RLIMIT_AS, &r);
        const int status = cli::run_restore(t.context(target), {archive.string()});
        std::ofstream(message) << t.err.str();
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RefusedArchives, AGzipBombStreamsUnderAMemoryLimit) {
    ASSERT_EQ(backup(), 0) << err.str();
    const std::string master = read_bytes(dir / "COINMSTR");
    const std::uint64_t huge = 160u << 20;  // 160 MB of zeros, some 160 kB compressed
    const fs::path bomb = root / "bomb.tar.gz";
    write_tar(bomb,
              {{"MANIFEST", backups::sha256_hex(master) + "  " + std::to_string(master.size()) +
                                "  COINMSTR\n" + backups::sha256_hex("not zeros") + "  " +
                                std::to_string(huge) + "  000001A1\n"},
               {"COINMSTR", master}},
              huge);
    EXPECT_LT(fs::file_size(bomb), 1u << 20);
    struct Case {
        std::size_t limit;
        std::vector<int> statuses;  // an exit, never a signal
    };
    for (const Case& c :
         std::vector<Case>{{64u << 20, {cli::status::data_error}},
                           {1u << 20, {cli::status::data_error, cli::status::io_error}}}) {
        const fs::path target = root / "target";
        const fs::path message = root / "message";
        const int status = restore_under_limit(*this, bomb, c.limit, target, message);
        EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), status), c.statuses.end())
            << "limit " << c.limit << ": status " << status << ": " << read_bytes(message);
        if (status == cli::status::data_error) {
            EXPECT_NE(read_bytes(message).find("000001A1 does not match its SHA-256 sum"),
                      std::string::npos)
                << read_bytes(message);
        }
        if (status == cli::status::io_error) {
            EXPECT_NE(read_bytes(message).find("memory"), std::string::npos) << read_bytes(message);
        }
        EXPECT_FALSE(fs::exists(target)) << c.limit;
    }
}

TEST_F(BackupRestoreTest, ARefusedRestoreLeavesTheOtherRestoresFiles) {
    ASSERT_EQ(backup(), 0) << err.str();
    const fs::path target = root / "target";
    fs::create_directories(target);
    {
        // Another restore holds the folder and has written its first file.
        auto lock = data::lock_directory(target.string());
        // Written while the lock is held, so the restore meets the lock and the file together, and
        // in_use shows that the lock is what it reports.
        write_bytes(target / "000001A1", "theirs");
        EXPECT_EQ(cli::run_restore(context(target), {backup_path()}), cli::status::in_use);
        EXPECT_EQ(snapshot(target), (std::map<std::string, std::string>{{"000001A1", "theirs"}}));
    }
    // Unlocked but not empty: refused the same way, nothing touched.
    EXPECT_EQ(cli::run_restore(context(target), {backup_path()}), cli::status::cant_create);
    EXPECT_EQ(snapshot(target), (std::map<std::string, std::string>{{"000001A1", "theirs"}}));

    // Two at once into a new folder: one restores, the other is refused, and the folder
    // holds exactly the collection.
    const auto collection = snapshot();
    // Which of the two wins, and how far the other gets, changes from run to run. Ten rounds, each
    // with a new folder, give different timings a chance.
    for (int round = 0; round < 10; ++round) {
        const fs::path both = root / ("both" + std::to_string(round));
        pid_t pids[2];
        for (pid_t& pid : pids) {
            // Both children are started before either is waited for, so that they overlap.
            pid = ::fork();
            if (pid == 0) ::_exit(cli::run_restore(context(both), {backup_path()}));
        }
        std::vector<int> statuses;
        for (pid_t pid : pids) {
            int s = 0;
            ::waitpid(pid, &s, 0);
            statuses.push_back(WIFEXITED(s) ? WEXITSTATUS(s) : -1);
        }
        // Sorting puts the winner's 0 first, whichever child it was. A child killed by a signal
        // counts as -1, sorts before 0 and fails the next check.
        std::sort(statuses.begin(), statuses.end());
        EXPECT_EQ(statuses[0], 0) << round;
        // The loser's status depends on when it looked: in_use while the winner holds the lock,
        // cant_create once the folder has files in it.
        EXPECT_TRUE(statuses[1] == cli::status::cant_create || statuses[1] == cli::status::in_use)
            << round << ": " << statuses[1];
        EXPECT_EQ(snapshot(both), collection) << round;
    }
}

// The moment the race above hits now and then, made certain: another restore makes the new
// folder between this one's look and its own attempt to make it.
class FolderMadeMeanwhile : public data::ForwardingFileSystem {
  public:
    FolderMadeMeanwhile(data::FileSystem& real, std::string folder)
        : ForwardingFileSystem(real), folder_(std::move(folder)) {}
    data::FolderState folder_state(const std::string& p) override {
        // The real answer is taken first and returned after the folder has been made, so the
        // caller goes on with an answer that is out of date.
        const data::FolderState state = ForwardingFileSystem::folder_state(p);
        // The path is compared as text, so the folder given to the constructor must be spelt as
        // the restore spells it. The flag limits this to the first look, and later ones get the
        // true state.
        if (p == folder_ && !made_) {
            made_ = true;
            fs::create_directory(p);
        }
        return state;
    }

  private:
    std::string folder_;
    bool made_ = false;
};

TEST_F(BackupRestoreTest, AFolderAnotherMadeMeanwhileIsTakenAsMadeNotRefused) {
    ASSERT_EQ(backup(), 0) << err.str();
    const fs::path target = root / "target";
    // The same string goes to the file system and to the context below, as the comparison in
    // folder_state needs.
    FolderMadeMeanwhile racing(*real_fs, target.string());
    std::ostringstream o, e;
    const cli::Context job{target.string(), racing, o, e, nullptr};
    EXPECT_EQ(cli::run_restore(job, {backup_path()}), 0) << e.str();
    EXPECT_EQ(snapshot(target), snapshot());
}

TEST_F(BackupRestoreTest, CaseTwinsAreRefusedWhereTheFolderIgnoresCase) {
    write_master({description(1, "CENT", "A", 1, "1900", "abc"),
                  description(1, "CENT", "B", 1, "1900", "ABC")});
    write_coins("abc", {coin("1900", "", "12", 1, 1, 1)});
    // The two coins have different years, so a restore that wrote one file over the other would
    // show in the contents too.
    write_coins("ABC", {coin("1901", "", "12", 1, 2, 1)});
    fs::remove(dir / "000001A1");
    ASSERT_EQ(backup(), 0) << err.str();

    // A folder that keeps case restores both.
    ASSERT_EQ(cli::run_restore(context(root / "keeps"), {backup_path()}), 0) << err.str();
    EXPECT_EQ(snapshot(root / "keeps"), snapshot());

    // Just the "folds" folder ignores case here. The backup is the one that restored whole into
    // "keeps", so the refusal comes from the target and not from the archive.
    data::CaseFoldingFileSystem folding(*real_fs, (root / "folds").string());
    std::ostringstream o, e;
    const cli::Context job{(root / "folds").string(), folding, o, e, nullptr};
    EXPECT_EQ(cli::run_restore(job, {backup_path()}), cli::status::data_error);
    EXPECT_NE(e.str().find("abc and ABC differ only by case"), std::string::npos) << e.str();
    EXPECT_FALSE(fs::exists(root / "folds")) << "the folder restore made is gone again";
}

TEST_F(BackupRestoreTest, CaseTwinsOnARealFatImage) {
    if (!have("mkfs.fat") || !have("fusefat") || !have("fusermount") || !fs::exists("/dev/fuse"))
        GTEST_SKIP() << "no mkfs.fat, fusefat or FUSE here";
    write_master({description(1, "CENT", "A", 1, "1900", "abc"),
                  description(1, "CENT", "B", 1, "1900", "ABC")});
    write_coins("abc", {coin("1900", "", "12", 1, 1, 1)});
    write_coins("ABC", {coin("1901", "", "12", 1, 2, 1)});
    ASSERT_EQ(backup(), 0) << err.str();
    const fs::path image = root / "fat.img", mount = root / "stick";
    fs::create_directories(mount);
    // The steps stop at the first that fails: make an image of 4096 blocks of 1 KiB, mount it,
    // then write a probe file. The probe is needed because a mount can succeed and still not
    // accept writes.
    if (shell("mkfs.fat -C " + in_quotes(image) + " 4096 >/dev/null 2>&1") != 0 ||
        shell("fusefat -o rw+ " + in_quotes(image) + " " + in_quotes(mount) + " >/dev/null 2>&1") !=
            0 ||
        shell("touch " + in_quotes(mount / "probe") + " 2>/dev/null") != 0)
        GTEST_SKIP() << "this machine does not mount a FAT image through FUSE";
    fs::remove(mount / "probe");
    const int status = cli::run_restore(context(mount / "coins"), {backup_path()});
    const std::string message = err.str();
    // Has to be looked up while the image is mounted. After the unmount the path would be gone
    // whatever the restore had left. The checks wait until the image is released.
    const bool left = fs::exists(mount / "coins");
    shell("fusermount -u " + in_quotes(mount) + " >/dev/null 2>&1");
    EXPECT_EQ(status, cli::status::data_error) << message;
    EXPECT_NE(message.find("differ only by case"), std::string::npos) << message;
    EXPECT_FALSE(left);
}

}  // namespace
}  // namespace quarvel::testing

// Where the subcommands' results go: a scratch file nobody could have prepared, devices and
// FIFOs written straight through, the collection's own files refused, and standard output
// that cannot be written reported as a failure.
#include "cli/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <streambuf>
#include <thread>

#include "cli/cli_fixture.h"
#include "cli/command_line.h"
#include "cli/output_writers.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;

class OutputTest : public CliTest {
  protected:
    void SetUp() override {
        write_master({description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1"),
                      description(2, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"),
                      description(1, "DIME", "NOT MADE YET", 10, "1916", "000010A1")});
        write_coins("000001A1", numbered_coins(3, 1859));
        write_coins("000025A1", numbered_coins(2, 1932));
        fs::create_directory(dir / "A");
        write_bytes(dir / "A" / "000050A1.NDX", "an archived copy");
        write_bytes(dir / "PRINTER.TXT", "printed lines\n");
    }
    // The files in `folder` whose names end in ".partial".
    static std::vector<std::string> scratch_files(const fs::path& folder) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(folder)) {
            if (e.path().filename().string().ends_with(".partial"))
                found.push_back(e.path().filename().string());
        }
        return found;
    }
    // What the writer gives on standard output, to compare a file or a FIFO with.
    std::string expected(const OutputWriter& w) {
        if (!w.streams) return {};
        const cli::Context job = context();
        EXPECT_EQ(w.run(job, "-"), 0) << w.name << ": " << err.str();
        return out.str();
    }
};

// Plants a link at the very name the first fresh file is to get, just before it is made, as
// someone racing the program for it would.
class PlantsALink : public data::ForwardingFileSystem {
  public:
    PlantsALink(data::FileSystem& inner, fs::path target)
        : ForwardingFileSystem(inner), target_(std::move(target)) {}
    int create_new(const std::string& path) override {
        if (!planted) {
            fs::create_symlink(target_, path);
            planted = true;
        }
        return ForwardingFileSystem::create_new(path);
    }
    bool planted = false;

  private:
    fs::path target_;
};

// A disk that takes no more bytes.
class FullDisk : public data::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    void write_at(int, std::uint64_t, const void*, std::size_t) override {
        data::fail_with_errno(ENOSPC);
    }
};

TEST_F(OutputTest, TheScratchFileIsMadeFreshAndRemovedOnFailure) {
    const fs::path outside = root / "outside.txt";
    for (const OutputWriter& w : output_writers()) {
        SCOPED_TRACE(w.name);
        const std::string path = (root / "out").string();
        const std::string want = expected(w);

        // A link where earlier versions put their scratch file.
        write_bytes(outside, "keep me");
        fs::create_symlink(outside, path + ".partial");
        EXPECT_EQ(w.run(context(), path), 0) << err.str();
        EXPECT_EQ(read_bytes(outside), "keep me");
        EXPECT_TRUE(fs::is_symlink(path + ".partial"));
        fs::remove(path + ".partial");
        if (w.streams) {
            EXPECT_EQ(w.content(read_bytes(path)), w.content(want));
        }

        // A link planted at the fresh name itself: that name is given up, another is made.
        PlantsALink racer(*real_fs, outside);
        const cli::Context job{dir.string(), racer, out, err, &in};
        fs::remove(path);
        EXPECT_EQ(w.run(job, path), 0) << err.str();
        EXPECT_TRUE(racer.planted) << "the scratch file was not made through the seam";
        EXPECT_EQ(read_bytes(outside), "keep me");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        for (const std::string& name : scratch_files(root)) fs::remove(root / name);

        // A full disk: the old output stays as it was and no scratch file is left.
        write_bytes(path, "the old output");
        FullDisk full(*real_fs);
        const cli::Context on_full{dir.string(), full, out, err, &in};
        err.str("");
        // A library writes its file itself, past the seam (a full disk for it: its own test).
        if (w.streams && !w.library) {
            EXPECT_EQ(w.run(on_full, path), cli::status::io_error);
            EXPECT_NE(err.str().find(path + ": No space left on device"), std::string::npos)
                << err.str();
            EXPECT_EQ(err.str().find(".partial"), std::string::npos) << err.str();
            EXPECT_TRUE(read_bytes(path) == "the old output");
        }
        EXPECT_TRUE(scratch_files(root).empty());
        fs::remove(path);
    }
}

// Reads a FIFO in the background from a read end opened before the writer comes, so the
// writer finds a reader at once and a writer that fills the pipe is never stuck.
class FifoReader {
  public:
    explicit FifoReader(const fs::path& fifo)
        : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] {
              char buf[4096];
              for (;;) {
                  const bool done = writer_gone_.load();
                  const ssize_t n = ::read(fd_, buf, sizeof buf);
                  if (n > 0) {
                      got_.append(buf, static_cast<std::size_t>(n));
                  } else if (done && (n == 0 || errno != EINTR)) {
                      return;  // the writer closed and the pipe is empty
                  } else {
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  }
              }
          }) {}
    // The bytes read; call once the writer has closed its end.
    std::string finish() {
        writer_gone_ = true;
        thread_.join();
        ::close(fd_);
        return got_;
    }

  private:
    int fd_;
    std::atomic<bool> writer_gone_{false};
    std::string got_;
    std::thread thread_;
};

// A name that leads, itself or through a link, to a character device or a FIFO is written
// through as a shell redirection would (`-o /dev/stdout`); only a file, a missing name or a
// link to either gets a new file, which replaces a link and leaves what it led to alone.
TEST_F(OutputTest, DevicesAndFifosAreWrittenThroughAnyLinkAndFoldersRefused) {
    const fs::path fifo = root / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = root / "folder";
    fs::create_directory(folder);
    const fs::path target = root / "target";
    const fs::path link = root / "link";

    enum class Becomes { nothing, a_file, the_link_kept };
    struct Case {
        const char* what;
        fs::path link_to;  // when not empty, -o names a link to this
        std::string path;  // else -o names this
        bool with_reader;
        int status;
        const char* message;  // in the error, or nothing
        Becomes becomes;
    };
    const std::vector<Case> cases = {
        {"/dev/null", {}, "/dev/null", false, 0, nullptr, Becomes::nothing},
        {"/dev/full",
         {},
         "/dev/full",
         false,
         cli::status::io_error,
         "/dev/full: No space left",
         Becomes::nothing},
        {"a FIFO with a reader", {}, fifo.string(), true, 0, nullptr, Becomes::nothing},
        {"a FIFO without one",
         {},
         fifo.string(),
         false,
         cli::status::io_error,
         ": no reader",
         Becomes::nothing},
        {"a folder",
         {},
         folder.string(),
         false,
         cli::status::io_error,
         "folder is a folder",
         Becomes::nothing},
        {"a link to a file", target, {}, false, 0, nullptr, Becomes::a_file},
        {"a link to nothing", root / "missing", {}, false, 0, nullptr, Becomes::a_file},
        {"a link to /dev/null", "/dev/null", {}, false, 0, nullptr, Becomes::the_link_kept},
        {"a link to /dev/full",
         "/dev/full",
         {},
         false,
         cli::status::io_error,
         "link: No space left",
         Becomes::the_link_kept},
        {"a link to a FIFO with a reader", fifo, {}, true, 0, nullptr, Becomes::the_link_kept},
        {"a link to a FIFO without one",
         fifo,
         {},
         false,
         cli::status::io_error,
         "link: no reader",
         Becomes::the_link_kept},
        {"a link to a folder",
         folder,
         {},
         false,
         cli::status::io_error,
         "link is a link to a folder",
         Becomes::the_link_kept},
    };
    for (const OutputWriter& w : output_writers()) {
        const std::string want = expected(w);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.what);
            write_bytes(target, "the link's target");
            fs::remove(link);
            const std::string path = c.link_to.empty() ? c.path : link.string();
            if (!c.link_to.empty()) fs::create_symlink(c.link_to, link);
            // What the name finally leads to.
            const fs::path end = c.link_to.empty() ? fs::path(c.path) : c.link_to;
            const bool stream = fs::is_character_file(end) || fs::is_fifo(end);
            std::optional<FifoReader> reader;
            // A database is refused before it opens the FIFO; a reader would wait forever.
            if (c.with_reader && w.streams) reader.emplace(fifo);
            err.str("");
            const int status = w.run(context(), path);
            const std::string read = reader ? reader->finish() : "";
            if (!w.streams && stream) {
                // A database needs a file it can seek in.
                EXPECT_EQ(status, cli::status::io_error);
                EXPECT_NE(err.str().find(path + " is not a regular file"), std::string::npos)
                    << err.str();
            } else {
                EXPECT_EQ(status, c.status) << err.str();
                if (c.message) {
                    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
                }
                if (c.with_reader) {
                    EXPECT_EQ(w.content(read), w.content(want));
                }
            }
            // Nothing was put in place of what the name was or led to.
            EXPECT_TRUE(fs::is_character_file("/dev/null"));
            EXPECT_TRUE(fs::is_character_file("/dev/full"));
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
            EXPECT_TRUE(scratch_files(root).empty());
            EXPECT_TRUE(scratch_files(folder).empty());
            EXPECT_FALSE(fs::exists(root / "missing"));
            EXPECT_EQ(read_bytes(target), "the link's target");
            switch (c.becomes) {
                case Becomes::nothing:
                    break;
                case Becomes::a_file:
                    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
                    if (w.streams) {
                        EXPECT_EQ(w.content(read_bytes(link)), w.content(want));
                    }
                    break;
                case Becomes::the_link_kept:
                    ASSERT_TRUE(fs::is_symlink(link));
                    EXPECT_EQ(fs::read_symlink(link), c.link_to);
                    break;
            }
        }
    }
}

// A link that leads to the very file standard output is (as /dev/stdout does when standard
// output goes to a file) is standard output: written there, the link never replaced.
TEST_F(OutputTest, ALinkToTheFileStandardOutputIsIsStandardOutput) {
    const fs::path file = root / "standard-output", link = root / "stdout";
    fs::create_symlink(file, link);
    for (const OutputWriter& w : output_writers()) {
        SCOPED_TRACE(w.name);
        const std::string want = expected(w);
        out.str("");
        err.str("");
        write_bytes(file, "");
        int status = 0;
        {
            std::fflush(stdout);
            const int saved = ::dup(1);
            const int fd = ::open(file.c_str(), O_WRONLY);
            ::dup2(fd, 1);
            ::close(fd);
            status = w.run(context(), link.string());
            std::fflush(stdout);
            ::dup2(saved, 1);
            ::close(saved);
        }
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), file);
        if (w.streams) {
            EXPECT_EQ(status, 0) << err.str();
            EXPECT_EQ(w.content(out.str()), w.content(want));
        } else {
            EXPECT_EQ(status, cli::status::io_error);
            EXPECT_NE(err.str().find("not a regular file"), std::string::npos) << err.str();
        }
        EXPECT_TRUE(scratch_files(root).empty());
    }
}

TEST_F(OutputTest, DashIsStandardOutput) {
    for (const OutputWriter& w : output_writers()) {
        if (!w.streams) continue;
        const cli::Context job = context();
        EXPECT_EQ(w.run(job, "-"), 0) << w.name << ": " << err.str();
        EXPECT_FALSE(out.str().empty()) << w.name;
        EXPECT_FALSE(fs::exists(dir / "-")) << w.name;
        EXPECT_FALSE(fs::exists("-")) << w.name;
    }
}

// Runs the test from a folder and goes back, so names can be given as a user types them.
class InFolder {
  public:
    explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(previous_); }

  private:
    fs::path previous_;
};

TEST_F(OutputTest, TheCollectionsOwnFilesAreRefusedUnderAnyName) {
    fs::create_hard_link(dir / "000001A1", root / "second-name");
    fs::create_hard_link(dir / "COINMSTR", root / "master-too");
    fs::create_symlink(dir / "COINMSTR", root / "points-at-master");
    const data::Environment printer_set =
        data::fixed_environment({{"QUARVEL_PRINTER", (root / "printer.out").string()}});
    write_bytes(root / "printer.out", "the user's printer file");

    struct Case {
        std::string path;  // from inside the collection folder
        bool refused;
    };
    const std::vector<Case> cases = {
        {"COINMSTR", true},
        {"./COINMSTR", true},
        {"../collection/COINMSTR", true},
        {"coinmstr", true},
        {"000001A1", true},
        {"000010A1", true},  // a description names it, though it is not made yet
        {"COINSORT.NEW", true},
        {"COINMSTR.BAK", true},
        {"PRINTER.TXT", true},
        {"PRINTER.LOG", true},
        {"../printer.out", true},
        {"A", true},
        {"A/000050A1.NDX", true},
        {"A/000099A9.NDX", true},
        {".", true},
        {"../second-name", true},
        {"../master-too", true},
        // Not the collection's: a new name beside it, and a link that is replaced, not
        // followed.
        {"OTHER.CSV", false},
        {"../points-at-master", false},
    };
    for (const OutputWriter& w : output_writers()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + " -o " + c.path);
            const auto before = snapshot();
            const std::string printer = read_bytes(root / "printer.out");
            int status = 0;
            {
                InFolder here(dir);
                cli::Context job = context();
                job.env = printer_set;
                status = w.run(job, c.path);
            }
            if (c.refused) {
                EXPECT_EQ(status, cli::status::cant_create) << err.str();
                EXPECT_NE(err.str().find("will not write " + c.path + ":"), std::string::npos)
                    << err.str();
                EXPECT_EQ(snapshot(), before);
                EXPECT_EQ(read_bytes(root / "printer.out"), printer);
                EXPECT_TRUE(scratch_files(dir).empty());
            } else {
                EXPECT_EQ(status, 0) << err.str();
                EXPECT_EQ(read_bytes(dir / "COINMSTR"), before.at("COINMSTR"));
                fs::remove(dir / c.path);
            }
        }
    }
}

// The commands that take -o, each in every format its --format offers, read off the parser
// itself: a new format or a new command with -o is in this table without a word here.
std::vector<std::vector<std::string>> every_output_command() {
    CLI::App app;
    std::vector<std::vector<std::string>> runs;
    for (const cli::Subcommand& c : cli::subcommands()) {
        CLI::App* sub = app.add_subcommand(c.name);
        c.setup(*sub);
        if (sub->get_option_no_throw("-o") == nullptr) continue;
        const CLI::Option* format = sub->get_option_no_throw("--format");
        if (format == nullptr) {
            runs.push_back({c.name});
            continue;
        }
        // CLI11 names the value "FORMAT:{csv,json,...}".
        const std::string type = format->get_type_name();
        const std::size_t open = type.find('{'), close = type.rfind('}');
        EXPECT_NE(open, std::string::npos) << c.name << ": " << type;
        if (open == std::string::npos) continue;
        std::stringstream list(type.substr(open + 1, close - open - 1));
        for (std::string name; std::getline(list, name, ',');)
            runs.push_back({c.name, "--format", name});
    }
    return runs;
}

TEST_F(OutputTest, EveryFormatOfEveryCommandRefusesTheCollectionsFiles) {
    const auto runs = every_output_command();
    // The table is read, not empty: these are in it.
    for (const std::vector<std::string>& known :
         {std::vector<std::string>{"export", "--format", "xlsx"},
          {"export", "--format", "sqlite"},
          {"needed", "--format", "table"},
          {"backup"}}) {
        EXPECT_NE(std::find(runs.begin(), runs.end(), known), runs.end()) << known[0];
    }
    // What a command needs besides -o to run at all; a new command gets a line here.
    const std::map<std::string, std::vector<std::string>> needs = {{"export", {}},
                                                                   {"search", {"1"}},
                                                                   {"stats", {}},
                                                                   {"needed", {"--below", "71"}},
                                                                   {"backup", {}}};
    const std::vector<std::string> targets = {
        "COINMSTR", "000001A1", "000010A1", "COINMSTR.BAK", "PRINTER.TXT", "A", "A/000050A1.NDX"};
    for (const auto& run : runs) {
        ASSERT_TRUE(needs.count(run[0])) << run[0] << " takes -o: say here what else it needs";
        for (const std::string& target : targets) {
            std::vector<std::string> args = run;
            args.insert(args.end(), needs.at(run[0]).begin(), needs.at(run[0]).end());
            const std::string path = (dir / target).string();
            args.insert(args.end(), {"-o", path, "--data", dir.string()});
            std::string shown;
            for (const auto& a : args) shown += a + ' ';
            SCOPED_TRACE(shown);
            std::vector<const char*> argv = {"quarvel"};
            for (const auto& a : args) argv.push_back(a.c_str());
            const auto before = snapshot();
            std::ostringstream printed, errors;
            const auto terminal = [](cli::Context&) { return 0; };
            const int status =
                cli::run_command_line(static_cast<int>(argv.size()), argv.data(), terminal, printed,
                                      errors, data::fixed_environment({}));
            EXPECT_EQ(status, cli::status::cant_create) << errors.str();
            EXPECT_NE(errors.str().find("will not write " + path + ": it is"), std::string::npos)
                << errors.str();
            EXPECT_EQ(snapshot(), before);
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / "A")));
            EXPECT_TRUE(scratch_files(dir).empty());
            EXPECT_TRUE(scratch_files(dir / "A").empty());
        }
    }
}

// A stream that takes nothing, as standard output on a full disk or a closed pipe.
class Refusing : public std::streambuf {
  protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(OutputTest, EveryCommandFailsWhenStandardOutputCannotBeWritten) {
    const std::string collection = dir.string();
    const std::string csv = (root / "coins.csv").string();
    const std::string archive = (root / "coins.tar.gz").string();
    {
        cli::ExportOptions o;
        o.output = csv;
        ASSERT_EQ(cli::run_export(context(), o), 0) << err.str();
    }
    const fs::path empty = empty_collection("empty");
    std::vector<std::vector<std::string>> commands = {
        {"init", "--data", (root / "new").string()},
        {"export", "--data", collection},
        {"export", "--format", "json", "--data", collection},
        {"import", "--dry-run", csv, "--data", empty.string()},
        {"check", "--data", collection},
        {"backup", "-o", archive, "--data", collection},
        {"restore", archive, "--data", (root / "restored").string()},
        {"search", "1", "--data", collection},
        {"stats", "--data", collection},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        std::vector<const char*> argv = {"quarvel"};
        for (const auto& a : args) argv.push_back(a.c_str());
        Refusing refusing;
        std::ostream broken(&refusing);
        std::ostringstream errors;
        const auto terminal = [](cli::Context&) { return 0; };
        const int status =
            cli::run_command_line(static_cast<int>(argv.size()), argv.data(), terminal, broken,
                                  errors, data::fixed_environment({}));
        EXPECT_EQ(status, cli::status::io_error) << errors.str();
        EXPECT_NE(errors.str().find("cannot write standard output"), std::string::npos)
            << errors.str();
    }
}

}  // namespace
}  // namespace quarvel::testing

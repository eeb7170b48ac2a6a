// An output's refusal of the collection's files, and the scratch file a library that opens
// its output by name writes: put in place whole, or nothing left behind.
#include "data/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "data/exit_status.h"
#include "data/failure.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
  protected:
    OutputFileTest() {
        fs::create_directories(dir / "A");
        write_bytes(dir / "COINMSTR", "");
    }
    ~OutputFileTest() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static void write_bytes(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read_bytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    data::OutputPlace place() { return {*real_fs, out, dir.string(), {}}; }

    static fs::path fresh_root() {
        std::random_device rd;
        return fs::canonical(fs::temp_directory_path()) /
               ("quarvel-output-" + std::to_string(rd()));
    }

    fs::path root = fresh_root();
    fs::path dir = root / "collection";
    std::unique_ptr<data::FileSystem> real_fs = data::make_posix_file_system();
    std::ostringstream out;
};

// A name the collection may make later is its own already: an output there would be taken
// for a change's scratch file, or for what a drive folder holds.
TEST_F(OutputFileTest, TheCollectionsNamesAreRefusedBeforeTheyExist) {
    struct Case {
        std::string name;  // in the collection folder
        std::string use;   // what the refusal says it is; empty for a name that is free
    };
    const std::vector<Case> cases = {
        {"COINMSTR", "the collection's COINMSTR"},
        {"COINMSTR.J1", "a scratch file of a change to the collection"},
        {"PRINTER.LOG", "the printer log"},
        {"A/000099A9.NDX", "an archived copy in a drive folder"},
        {"A/NOTES.TXT", "a file in the drive folder " + (dir / "A").string()},
        {"B", "the drive folder " + (dir / "B").string()},
        {"B.CSV", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        if (c.use.empty()) {
            EXPECT_EQ(data::check_output(place(), path), data::OutputTarget::file);
            continue;
        }
        try {
            data::check_output(place(), path);
            ADD_FAILURE() << "not refused";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.exit_status, data::status::cant_create);
            EXPECT_EQ(data::describe(e),
                      "will not write " + path + ": it is " + c.use + "; name another file");
        }
    }
}

// A file output is written in many pieces (a command hands on its rows a buffer at a time,
// << in blocks): the file holds each after the one before, whatever their sizes.
TEST_F(OutputFileTest, AFileHoldsEveryPieceAfterTheOneBefore) {
    std::string rows;
    for (int i = 0; rows.size() < 200000; ++i) rows += std::to_string(i) + ",row\r\n";
    struct Case {
        const char* what;
        bool through_stream;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"written", false, {"first,", "", "second,", "third"}},
        {"through the stream, past its blocks", true, {rows.substr(0, 70000), rows.substr(70000)}},
    };
    const fs::path path = root / "out.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(path, "the old output");
        data::Output output(place(), path.string());
        std::string whole;
        for (const std::string& piece : c.pieces) {
            if (c.through_stream) {
                output.stream() << piece;
            } else {
                output.write(piece);
            }
            whole += piece;
        }
        output.finish();
        EXPECT_EQ(read_bytes(path), whole);
    }
}

// What a library that opens its output by name does with a ScratchFile: writes the file
// (and, in a private folder, a temporary file of its own), or gives up half way.
TEST_F(OutputFileTest, AScratchFileForALibraryIsPutInPlaceOrLeavesNothing) {
    using Where = data::ScratchFile::Where;
    struct Case {
        const char* what;
        Where where;
        bool library_fails;
    };
    const std::vector<Case> cases = {
        {"beside, done", Where::beside, false},
        {"beside, given up", Where::beside, true},
        {"private folder, done", Where::private_folder, false},
        {"private folder, given up", Where::private_folder, true},
    };
    const fs::path path = root / "book.xlsx";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(path, "the old workbook");
        try {
            data::ScratchFile scratch(place(), path.string(), c.where);
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(scratch.name())));
            EXPECT_EQ(fs::file_size(scratch.name()), 0u);
            if (c.where == Where::private_folder) {
                // The library writes where nobody else may enter.
                ASSERT_FALSE(scratch.folder().empty());
                EXPECT_EQ(fs::status(scratch.folder()).permissions() & fs::perms::all,
                          fs::perms::owner_all);
                EXPECT_EQ(fs::path(scratch.name()).parent_path(), fs::path(scratch.folder()));
                EXPECT_EQ(fs::path(scratch.name()).filename(), "book.xlsx");
                write_bytes(fs::path(scratch.folder()) / "library-temp", "scratch of its own");
            } else {
                EXPECT_TRUE(scratch.folder().empty());
            }
            write_bytes(scratch.name(), "the new workbook");
            if (c.library_fails) throw std::runtime_error("the library gave up");
            scratch.put_in_place();
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(read_bytes(path), c.library_fails ? "the old workbook" : "the new workbook");
        // Nothing else is left beside it: no scratch file, no scratch folder.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(root)) {
            if (e.path() != path && e.path() != dir) left.push_back(e.path().string());
        }
        EXPECT_TRUE(left.empty()) << left.front();
    }
    // The same refusals as any output.
    const auto status_of = [&](const fs::path& refused) {
        try {
            data::ScratchFile scratch(place(), refused.string(), Where::private_folder);
        } catch (const data::Error& e) {
            return e.exit_status;
        }
        return 0;
    };
    EXPECT_EQ(status_of(dir / "COINMSTR"), data::status::cant_create);
    EXPECT_EQ(status_of("/dev/null"), data::status::io_error);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
}  // namespace quarvel::testing

// libFuzzer target: hostile master files, coin files and archive indexes under a run of the
// whole program with a fixed walk through the reading functions. Every failure must come
// through the error trap; nothing may crash, leak or touch a path outside the data folder
// and the drive folders.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/printer.h"
#include "data/failure.h"
#include "data/file_system.h"
#include "data/record_file.h"
#include "program.h"
#include "shell/numbers.h"
#include "shell/session.h"
#include "support/faulty_file_system.h"
#include "support/memory_printer.h"
#include "support/scripted_backend.h"

namespace {

using namespace quarvel;
namespace fs = std::filesystem;

// Stops the run at once when a path outside the allowed folders is touched.
class Fence : public data::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    int open(const std::string& p) override { return check(p), ForwardingFileSystem::open(p); }
    void write_at(int h, std::uint64_t o, const void* b, std::size_t n) override {
        if (o + n > (1u << 24)) std::abort();  // a runaway write
        ForwardingFileSystem::write_at(h, o, b, n);
    }
    void rename(const std::string& a, const std::string& b) override {
        check(a), check(b), ForwardingFileSystem::rename(a, b);
    }
    void link(const std::string& a, const std::string& b) override {
        check(a), check(b), ForwardingFileSystem::link(a, b);
    }
    void remove(const std::string& p) override { check(p), ForwardingFileSystem::remove(p); }
    bool exists(const std::string& p) override { return check(p), ForwardingFileSystem::exists(p); }
    data::FolderState folder_state(const std::string& p) override {
        if (p != "A" && p != "B") std::abort();
        return ForwardingFileSystem::folder_state(p);
    }

  private:
    static void check(const std::string& p) {
        std::string name = p;
        if (p.rfind("A/", 0) == 0 || p.rfind("B/", 0) == 0) name = p.substr(2);
        if (!data::is_plain_name(name) && !data::is_reserved_name(name)) {
            std::fprintf(stderr, "path outside the folders: %s\n", p.c_str());
            std::abort();
        }
    }
};

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Splits the input at "|||" into at most `n` parts.
std::vector<std::string> split(const std::uint8_t* data, std::size_t size, std::size_t n) {
    std::vector<std::string> parts(1);
    std::string all(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (parts.size() < n) {
        std::size_t at = all.find("|||", start);
        if (at == std::string::npos) break;
        parts.back() = all.substr(start, at - start);
        parts.emplace_back();
        start = at + 3;
    }
    parts.back() = all.substr(start);
    parts.resize(n);
    return parts;
}

fs::path work_dir() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("quarvel-fuzz-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The program works in its data folder; libFuzzer keeps the corpus and artifact paths it
// was given relative to the folder it started in, so each run goes there and comes back.
struct InFolder {
    fs::path previous = fs::current_path();
    explicit InFolder(const fs::path& p) { fs::current_path(p); }
    ~InFolder() { fs::current_path(previous); }
};

// Counts beyond a few screens add nothing the reader targets do not cover, and each such
// run prints, sums and browses thousands of empty records.
constexpr int max_fuzzed_count = 100;

bool counts_small(const std::string& index) {
    for (std::size_t off = 0; off + 2 <= index.size(); off += data::description_size) {
        const auto count = static_cast<std::int16_t>(
            static_cast<std::uint8_t>(index[off]) | static_cast<std::uint8_t>(index[off + 1]) << 8);
        if (count > max_fuzzed_count) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fs::path dir = work_dir();
    auto parts = split(data, size, 6);
    if (!counts_small(parts[0]) || !counts_small(parts[1])) return -1;  // not kept in the corpus
    InFolder here(dir);
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    fs::create_directory(dir / "A");

    write_file(dir / "COINMSTR", parts[0]);
    write_file(dir / "A" / "COINMSTR.NDX", parts[1]);

    // Give the first descriptions of both indexes their coin files, where the names allow.
    std::vector<std::string> faces;
    auto place = [&](const std::string& index, const fs::path& folder, const std::string& ext,
                     std::size_t first_part) {
        for (std::size_t i = 0; i < 2 && (i + 1) * data::description_size <= index.size(); ++i) {
            data::FileDescription::Bytes b;
            std::copy_n(
                reinterpret_cast<const std::uint8_t*>(index.data()) + i * data::description_size,
                b.size(), b.begin());
            auto d = data::FileDescription::decode(b);
            faces.push_back(shell::number_text(d.face_value));
            std::string name = d.file_name.trimmed();
            if (data::is_plain_name(name) && name.find('\0') == std::string::npos) {
                write_file(folder / (name + ext), parts[first_part + i]);
            }
        }
    };
    place(parts[0], dir, "", 2);
    place(parts[1], dir / "A", ".NDX", 4);
    if (faces.empty()) faces.push_back("1");

    console::ScriptedBackend keys;
    console::Console con(keys);
    keys.watch(&con.screen());
    auto fv = [&](std::size_t i) { return faces[i % faces.size()].substr(1); };
    // A walk through the reading functions; keys that land elsewhere do no harm.
    for (std::size_t i = 0; i < 2; ++i) {
        keys.keys("P"), keys.line(fv(i)), keys.line("1"), keys.keys("\t\r"), keys.line("");
        keys.keys("E"), keys.line(fv(i)), keys.line("1"), keys.keys("\r\r?");
        keys.keys("L"), keys.line(fv(i)), keys.line("1"), keys.line("71"), keys.keys("\r");
        for (int k = 0; k < 6; ++k) keys.line("");
        keys.keys("C"), keys.line(fv(i)), keys.line("1"), keys.line("71"), keys.keys("\r");
        keys.keys("R"), keys.keys("W"), keys.keys("\r");
        for (int k = 0; k < 4; ++k) keys.line("");
        keys.keys("R"), keys.keys("D"), keys.line(fv(i)), keys.keys("\t\r");
        keys.keys("F"), keys.keys("\r");
        for (int k = 0; k < 4; ++k) keys.line("");
        keys.keys("A"), keys.keys("\t\r"), keys.keys("\r"), keys.line(""), keys.line("1");
        keys.line("Y");
    }
    keys.keys("Q\t\r");

    console::MemoryPrinterSink paper;
    console::Printer printer(console::memory_printer(paper));
    console::FixedClock clock({2026, 12, 22, 13, 5, 9});
    auto real = data::make_posix_file_system();
    Fence fence(*real);
    shell::Session s(con, printer, clock, fence);
    try {
        shell::run_program(s, program_menu());
    } catch (const console::ScriptExhausted&) {
        // The walk went somewhere the keys did not foresee: the run simply ends there.
    } catch (const data::Error&) {
        // Only start-up failures come here (before the error trap is installed).
    }
    return 0;
}

// Fuzz target: an archive index and its copies on a drive folder, read by the collection
// check beside a small clean working folder, which must stay as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/collection_check.h"

namespace fs = std::filesystem;
using namespace quarvel;

namespace {

void write_file(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const fs::path& work_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("quarvel-fuzz-index-" + std::to_string(getpid()));
        fs::create_directories(d / "A");
        write_file(d / "COINMSTR", "");
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = work_dir();
    for (const auto& e : fs::directory_iterator(dir / "A")) fs::remove_all(e.path());
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // The index, then after "|||" the bytes every copy the index names gets.
    const std::size_t cut = all.find("|||");
    const std::string_view index = all.substr(0, cut);
    const std::string_view copy = cut == std::string_view::npos ? "" : all.substr(cut + 3);
    write_file(dir / "A" / "COINMSTR.NDX", index);
    for (std::size_t off = 0; off + 68 <= index.size() && off < 68 * 4; off += 68) {
        std::string name(index.substr(off + 60, 8));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (data::is_plain_name(name)) write_file(dir / "A" / (name + ".NDX"), copy);
    }
    auto posix = data::make_posix_file_system();
    for (const auto& f : data::check_collection(*posix, dir.string(), {"A", "B"})) {
        if (data::kind_name(f.kind) == "unknown" || f.detail.empty()) std::abort();
    }
    return 0;
}

// Fuzz target: a backup archive read and checked against its MANIFEST, its MANIFEST read alone
// as the listing and the start of a session read it (without the archive library), then
// restored into a fresh folder, through the file-system seam. Whatever the bytes, the reader
// refuses them with a message or accepts them, and restore writes only below its folder (the
// drive folders by either of their member names included); it never crashes, leaks or holds a
// whole entry in memory.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "backups/backup_facts.h"
#include "backups/backup_reader.h"
#include "backups/restore.h"
#include "data/failure.h"

namespace fs = std::filesystem;
using namespace quarvel;

namespace {

const fs::path& scratch() {
    static const fs::path path =
        fs::temp_directory_path() / ("quarvel-fuzz-backup-" + std::to_string(getpid()));
    return path;
}

// Runs `body`; a refusal must say why, and every failure must have become one.
template <typename Body>
void refused_or_done(Body&& body) {
    try {
        body();
    } catch (const backups::Error& e) {
        if (e.message.empty() && e.path.empty()) std::abort();
    } catch (const data::Error&) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fs::remove_all(scratch());
    fs::create_directories(scratch() / "inside");
    const std::string archive = (scratch() / "backup.tar.gz").string();
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto posix = data::make_posix_file_system();
    refused_or_done([&] { backups::verify_backup(*posix, archive); });
    refused_or_done([&] { backups::read_manifest_head(*posix, archive); });
    refused_or_done([&] { backups::read_manifest_summary(*posix, archive); });
    const std::string target = (scratch() / "inside" / "restored").string();
    refused_or_done([&] { backups::restore_backup(backups::Job{target, *posix}, archive); });
    // Nothing lands beside the folder restore was given.
    for (const auto& entry : fs::directory_iterator(scratch() / "inside"))
        if (entry.path() != target) std::abort();
    return 0;
}

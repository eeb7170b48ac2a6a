// Fuzz target: bytes as the CSV of an import (--dry-run) into a small collection: the row
// reader, the UTF-8 and code page 437 checks, the field rules and the naming of new files.
// Any input ends in success or a refusal of the input, never another status, and nothing
// is written.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "cli/import.h"
#include "data/collection_folder.h"
#include "data/file_system.h"

using namespace quarvel;

namespace {

struct Collection {
    std::unique_ptr<data::FileSystem> fs = data::make_posix_file_system();
    std::string dir;
    Collection() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                              "/quarvel-fuzz-import-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir = pattern;
        data::create_collection(*fs, dir);
    }
    // A dry run writes nothing, so the master file is all there is to take away.
    ~Collection() {
        fs->remove(dir + "/COINMSTR");
        ::rmdir(dir.c_str());
    }
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Collection c;
    std::ostringstream out, err;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    cli::ImportOptions o;
    o.input = "-";
    o.dry_run = true;
    cli::Context ctx{c.dir, *c.fs, out, err, &in};
    ctx.command = "import";  // what the command line's table names it
    const int status = cli::run_import(ctx, o);
    if (status != 0 && status != 65) std::abort();
    if (status == 65 && err.str().find("quarvel import: ") == std::string::npos) std::abort();
    return 0;
}

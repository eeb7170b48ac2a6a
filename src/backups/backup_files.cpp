// The reader restore uses, with a sink that keeps what it is given: each file held to the
// MANIFEST's length by the reader before its data comes, and all of them to one bound.
#include "backups/backup_files.h"

#include "backups/archive_library.h"
#include "backups/backup_reader.h"
#include "backups/backup_state.h"
#include "backups/job.h"

namespace quarvel::backups {
namespace {

class Keeping : public Sink {
  public:
    Keeping(BackupFiles& out, const std::string& path) : out_(out), path_(path) {}
    void manifest(const std::string& text) override { out_.facts = manifest_facts(text); }
    void begin(const Listed& f) override { current_ = &out_.files[f.name]; }
    void write(const char* bytes, std::size_t n) override {
        held_ += n;
        if (held_ > most_state_bytes)
            throw Error{Kind::io, path_ + ": holds more than can be put back at once (over " +
                                      std::to_string(most_state_bytes >> 20) + " MiB)"};
        current_->insert(current_->end(), bytes, bytes + n);
    }

  private:
    BackupFiles& out_;
    const std::string& path_;
    std::vector<std::uint8_t>* current_ = nullptr;
    std::uint64_t held_ = 0;
};

// Stops the reading once the lists are known.
struct ListsRead {};

class Listing : public Sink {
  public:
    explicit Listing(BackupSums& out) : out_(out) {}
    void manifest(const std::string& text) override { out_.facts = manifest_facts(text); }
    void listed(const std::vector<Listed>& files) override {
        for (const Listed& f : files) out_.sums[f.name] = f.sum;
        throw ListsRead{};
    }

  private:
    BackupSums& out_;
};

template <typename Body>
void reading(const std::string& path, Body&& body) {
    archive_library();
    without_abort("read the backup", [&] {
        try {
            body();
        } catch (const Refusal& r) {
            throw Error{Kind::damaged, r.message};
        } catch (const Error&) {
            throw;
        } catch (const data::Error& f) {
            failed(path, f);
        }
    });
}

}  // namespace

BackupFiles read_backup_files(data::FileSystem& fs, const std::string& path) {
    BackupFiles out;
    reading(path, [&] {
        Keeping keeping(out, path);
        read_backup(fs, path, path, keeping);
    });
    return out;
}

BackupSums read_backup_sums(data::FileSystem& fs, const std::string& path) {
    BackupSums out;
    reading(path, [&] {
        Listing listing(out);
        try {
            read_backup(fs, path, path, listing);
        } catch (const ListsRead&) {
        }
    });
    return out;
}

}  // namespace quarvel::backups

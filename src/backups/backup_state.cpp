// A backup read into memory as a collection state. The reader streams every member and holds
// it to the MANIFEST's length before its data is taken; this keeps of each only what a record
// count can reach, so a hostile archive of huge members costs no more memory than a real one.
#include "backups/backup_state.h"

#include <algorithm>
#include <map>
#include <optional>

#include "backups/archive_library.h"
#include "backups/backup_reader.h"
#include "backups/job.h"
#include "data/records.h"

namespace quarvel::backups {
namespace {

// The longest master file a 16-bit count of descriptions reaches, and a little past it, so
// that one longer still is seen as too long; the most a record count of a coin file reaches.
constexpr std::size_t master_kept = (32767 + 1) * data::description_size;
constexpr std::size_t coin_file_kept = 32767 * data::coin_record_size;

bool in_drive_folder(const Listed& f) {
    return f.name.find('/') != std::string::npos;
}

class Collecting : public Sink {
  public:
    Collecting(BackupState& state, const std::string& path) : state_(state), path_(path) {}

    void manifest(const std::string& text) override { state_.facts = manifest_facts(text); }
    void listed(const std::vector<Listed>& files) override {
        state_.files = files.size();
        for (const Listed& f : files) listed_.push_back(shown_name(f.name));
    }
    void begin(const Listed& f) override {
        current_ = f.name;
        bytes_.clear();
        keep_ = wanted(f);
    }
    void write(const char* bytes, std::size_t n) override {
        if (keep_ == skipped) return;
        const std::size_t take = std::min(n, keep_ - bytes_.size());
        if (take == 0) return;
        held_ += take;
        if (held_ > most_state_bytes) {
            too_large_ = true;
            throw Error{Kind::io, path_ +
                                      ": holds more records than can be compared in memory "
                                      "(over " +
                                      std::to_string(most_state_bytes >> 20) + " MiB)"};
        }
        bytes_.insert(bytes_.end(), bytes, bytes + take);
    }
    void end() override {
        if (keep_ != skipped) {
            if (current_ == data::master_file_name) {
                master_ = std::move(bytes_);
                counts_ = counts_of(*master_);
                trim_to_counts();
            } else {
                coin_files_[current_] = std::move(bytes_);
            }
        }
        last_ = current_;
        current_.clear();
        bytes_.clear();
    }

    // The file whose data was being read when reading stopped, if any.
    const std::string& current() const { return current_; }
    // The member a failure of the archive itself concerns: the one being read, else the one
    // read last, after which the archive broke off.
    const std::string& member() const { return current_.empty() ? last_ : current_; }
    const std::vector<std::string>& listed() const { return listed_; }
    bool too_large() const { return too_large_; }

    collection::Snapshot snapshot() const {
        if (!master_) refuse(path_, "no COINMSTR");
        return collection::snapshot_from_bytes(*master_, coin_files_);
    }

  private:
    static constexpr std::size_t skipped = static_cast<std::size_t>(-1);

    std::size_t wanted(const Listed& f) const {
        if (in_drive_folder(f)) return skipped;
        if (f.name == data::master_file_name) return master_kept;
        // Before the master file is read (the program writes it first; another may not)
        // every coin file is held as far as any count reaches.
        if (!master_) return coin_file_kept;
        const auto it = counts_.find(f.name);
        if (it == counts_.end()) return skipped;
        return static_cast<std::size_t>(std::max(it->second, 0)) * data::coin_record_size;
    }

    // The record count each coin file's first description gives it, as the snapshot reads
    // them.
    static std::map<std::string, int> counts_of(const std::vector<std::uint8_t>& master) {
        std::map<std::string, int> counts;
        const collection::Snapshot named = collection::snapshot_from_bytes(
            master, [](const std::string&, std::size_t) { return std::vector<std::uint8_t>{}; });
        for (const collection::SnapshotFile& f : named.files)
            counts.emplace(f.name, f.record_count);
        return counts;
    }

    // Coin files held before the master file was read, cut to what it counts.
    void trim_to_counts() {
        for (auto it = coin_files_.begin(); it != coin_files_.end();) {
            const auto count = counts_.find(it->first);
            if (count == counts_.end()) {
                it = coin_files_.erase(it);
                continue;
            }
            const std::size_t keep =
                static_cast<std::size_t>(std::max(count->second, 0)) * data::coin_record_size;
            if (it->second.size() > keep) it->second.resize(keep);
            it->second.shrink_to_fit();
            ++it;
        }
    }

    BackupState& state_;
    const std::string& path_;
    std::string current_, last_;
    std::vector<std::string> listed_;
    std::vector<std::uint8_t> bytes_;
    std::size_t keep_ = 0;
    std::uint64_t held_ = 0;
    bool too_large_ = false;
    std::optional<std::vector<std::uint8_t>> master_;
    std::map<std::string, int> counts_;
    std::map<std::string, std::vector<std::uint8_t>> coin_files_;
};

// "PATH: MEMBER: REASON" from a reason that may begin with the member it concerns, as it is
// or quoted. `member` is the file being read, if any; else the reason names it, or it is
// one of the lists.
std::string damage_message(const std::string& path, const std::string& member,
                           const std::vector<std::string>& listed, std::string why) {
    const std::string lead = path + ": ";
    if (why.starts_with(lead)) why.erase(0, lead.size());
    std::string shown = member.empty() ? std::string(manifest_name) : shown_name(member);
    if (member.empty()) {
        if (why.starts_with(std::string(sums_name) + " ")) shown = sums_name;
        for (const std::string& name : listed) {
            if (why.starts_with(name + " ")) shown = name;
        }
        if (const std::size_t at = why.find(" is not in the MANIFEST"); at != std::string::npos)
            shown = why.substr(0, at);
        if (why.starts_with("refused entry \"") || why.starts_with("\"")) {
            const std::size_t open = why.find('"');
            const std::size_t close = why.find('"', open + 1);
            if (close != std::string::npos) shown = why.substr(open + 1, close - open - 1);
        }
    }
    if (why.starts_with(shown + " ")) why.erase(0, shown.size() + 1);
    if (why.starts_with("\"" + shown + "\" ")) why.erase(0, shown.size() + 3);
    return path + ": " + shown + ": " + why;
}

}  // namespace

BackupState read_backup_state(data::FileSystem& fs, const std::string& path) {
    // A missing library is this program's trouble, not the backup's.
    archive_library();
    return without_abort("read the backup", [&] {
        BackupState state;
        Collecting collecting(state, path);
        try {
            read_backup(fs, path, path, collecting);
            state.snapshot = collecting.snapshot();
        } catch (const Refusal& r) {
            throw Error{Kind::damaged,
                        damage_message(path, collecting.current(), collecting.listed(), r.message)};
        } catch (const Error& e) {
            // Else the library's own reason: bytes that are no tar.gz to their end.
            if (e.kind != Kind::io || collecting.too_large() ||
                e.message.ends_with("not enough memory"))
                throw;
            const std::string lead = "cannot read " + path + ": ";
            throw Error{Kind::damaged,
                        damage_message(path, collecting.member(), collecting.listed(),
                                       e.message.starts_with(lead) ? e.message.substr(lead.size())
                                                                   : e.message)};
        } catch (const data::Error& f) {
            failed(path, f);
        }
        return state;
    });
}

}  // namespace quarvel::backups

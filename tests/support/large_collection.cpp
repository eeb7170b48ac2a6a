// Writes the large benchmark collection with plain buffered streams, record by record.
#include "support/large_collection.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace quarvel::testing {

// File 0 gives "L0000001" and file 41 gives "L0000042". The number is padded to seven digits, so
// names have eight characters up to file 9999998.
std::string large_collection_file_name(int file) {
    char name[16];
    std::snprintf(name, sizeof name, "L%07d", file + 1);
    return name;
}

// The record depends on nothing but its two indexes, so expected results can be worked out without
// reading the files. For file 2, record 5: date 1798, "VARIETY 5", grade "65" (index 7), quantity
// 1 + 7 % 3 = 2, value 0.5 + 0.25 * 79 = 20.25 and cost 10.125.
data::CoinRecord large_collection_record(int file, int record) {
    static constexpr const char* grades[] = {"01", "04", "08", "12", "20", "40", "60", "65"};
    data::CoinRecord r;
    r.date.assign(std::to_string(1793 + record % 230));
    r.variety.assign("VARIETY " + std::to_string(record % 17));
    r.grade.assign(grades[(file + record) % 8]);
    r.quantity = static_cast<std::int16_t>(1 + (file + record) % 3);
    // Quarters from 0.50 to 100.25: exact in single precision, so sums are easy to check.
    r.value = 0.5f + 0.25f * static_cast<float>((file * 7 + record * 13) % 400);
    r.cost = r.value * 0.5f;
    return r;
}

namespace {

void write_all(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// `records_per_file` must fit in 16 bits, because each description stores it in that width. Even
// files are cents with face value 1 and odd files half dollars with 50.
void write_large_collection(const std::filesystem::path& dir, int files, int records_per_file) {
    std::filesystem::create_directories(dir);
    std::vector<std::uint8_t> master;
    std::vector<std::uint8_t> coins;
    for (int f = 0; f < files; ++f) {
        data::FileDescription d;
        d.record_count = static_cast<std::int16_t>(records_per_file);
        d.denomination.assign(f % 2 == 0 ? "SMALL CENT" : "HALF DOLLAR");
        d.variety.assign("SERIES " + std::to_string(f + 1));
        d.face_value = f % 2 == 0 ? 1.0f : 50.0f;
        d.first_year.assign("1793");
        d.file_name.assign(large_collection_file_name(f));
        auto b = d.encode();
        master.insert(master.end(), b.begin(), b.end());

        // The buffer is reused from file to file; clearing it keeps one file's records out of the
        // next.
        coins.clear();
        for (int r = 0; r < records_per_file; ++r) {
            auto c = large_collection_record(f, r).encode();
            coins.insert(coins.end(), c.begin(), c.end());
        }
        write_all(dir / large_collection_file_name(f), coins);
    }
    // The master goes out last, after the coin files it names, so a failure on one of those throws
    // before a new master is written.
    write_all(dir / "COINMSTR", master);
}

namespace {

class BenchCollection {
  public:
    BenchCollection() {
        // A variable that is set but empty counts as unset. The given path is made absolute so
        // that it still holds after the current directory changes, and `owned_` stays false, so
        // the destructor leaves that folder alone.
        if (const char* given = std::getenv("QUARVEL_BENCH_COLLECTION"); given && *given) {
            dir_ = std::filesystem::absolute(given);
            return;
        }
        dir_ = std::filesystem::temp_directory_path() /
               ("quarvel-bench-" + std::to_string(std::random_device{}()));
        owned_ = true;
        write_large_collection(dir_, 1000, 1000);
    }
    ~BenchCollection() {
        std::error_code ec;
        if (owned_) std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
    bool owned_ = false;
};

}  // namespace

const std::filesystem::path& bench_collection() {
    // Built on the first call and shared by later ones, so the million records are written at most
    // once per run. The destructor runs at normal program exit; an abort leaves the temporary
    // folder behind.
    static const BenchCollection c;
    return c.dir();
}

}  // namespace quarvel::testing

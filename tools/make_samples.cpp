// Writes the sample collection (COINMSTR and one coin file per series) into a folder.
// The data is invented from a fixed seed, so the output is the same on every run.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/records.h"

namespace {

using quarvel::data::CoinRecord;
using quarvel::data::FileDescription;

// std::mt19937 is specified exactly; the standard distributions are not, so draws are
// made by hand to keep the samples identical on every standard library.
class Draw {
  public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}
    int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

  private:
    std::mt19937 engine_;
};

struct Series {
    std::string denomination;
    std::string variety;
    float face_value;
    std::string face_text;  // as a collector would type it; the file name is made from it
    std::string first_year;
    // Catalogue value of a circulated (grade 12) coin; better grades are worth more.
    double base_value;
    std::vector<std::pair<std::string, std::string>> coins;  // date, variety
};

// The file name of the first series of a face value: the face value padded on the left
// with "0" to six characters, "." made "0"; then "A1", or for a fraction "0" in front
// and the series letter last.
std::string first_file_name(const std::string& face_text, char series_letter) {
    std::string stem = std::string(6 - face_text.size(), '0') + face_text;
    bool fraction = false;
    for (char& c : stem) {
        if (c == '.') {
            c = '0';
            fraction = true;
        }
    }
    if (fraction) return "0" + stem + series_letter;
    return stem + series_letter + "1";
}

std::string next_file_name(const std::string& name) {
    std::string next = name;
    if (next[7] == '9') {
        next[7] = '1';
        ++next[6];
    } else {
        ++next[7];
    }
    return next;
}

// Sheldon codes a collector would really record.
constexpr int grades[] = {4,  6,  8,  10, 12, 15, 20, 25, 30, 35, 40,
                          45, 50, 53, 55, 58, 60, 62, 63, 64, 65, 66};

double grade_factor(int grade) {
    if (grade < 12) return 0.25 + grade * 0.06;
    if (grade < 40) return 1.0 + (grade - 12) * 0.08;
    if (grade < 60) return 3.5 + (grade - 40) * 0.2;
    return 8.0 + (grade - 60) * 2.5;
}

float cents(double amount) {
    return static_cast<float>(std::round(amount * 100.0) / 100.0);
}

std::string two_digits(int n) {
    char text[3];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

CoinRecord make_coin(Draw& draw, const Series& series, const std::string& date,
                     const std::string& variety) {
    CoinRecord coin;
    coin.date.assign(date);
    coin.variety.assign(variety);
    // About one line in five is a coin still wanted: no grade, none held, catalogue value.
    if (draw.chance(20)) {
        coin.grade.assign("  ");
        coin.quantity = 0;
        coin.value = cents(series.base_value * (0.8 + draw.below(40) / 100.0));
        coin.cost = 0.0f;
        return coin;
    }
    int grade = grades[draw.below(static_cast<int>(std::size(grades)))];
    coin.grade.assign(two_digits(grade));
    coin.quantity = static_cast<std::int16_t>(1 + (draw.chance(30) ? draw.below(5) : 0));
    double value = series.base_value * grade_factor(grade) * (0.7 + draw.below(60) / 100.0);
    coin.value = cents(value);
    // Bought at anything from a bargain to a little over the catalogue value.
    coin.cost = cents(value * (0.55 + draw.below(60) / 100.0));
    return coin;
}

std::vector<Series> invent_series(Draw& draw) {
    std::vector<Series> all;

    Series half_cents{"HALF CENT", "DRAPED BUST", 0.5f, ".5", "1800", 60.0, {}};
    for (int year : {1800, 1802, 1803, 1804, 1805, 1806, 1807, 1808}) {
        half_cents.coins.emplace_back(std::to_string(year), "DRAPED BUST");
    }
    all.push_back(half_cents);

    Series indian{"SMALL CENT", "INDIAN HEAD", 1.0f, "1", "1859", 3.0, {}};
    for (int year = 1859; year <= 1909; ++year) {
        if (year != 1859 && year != 1877 && year != 1909 && !draw.chance(35)) continue;
        std::string variety = year == 1859 ? "INDIAN HEAD LAUREL" : "INDIAN HEAD";
        indian.coins.emplace_back(std::to_string(year), variety);
        if (year >= 1908) indian.coins.emplace_back(std::to_string(year) + "-S", "INDIAN HEAD");
    }
    all.push_back(indian);

    // Every year of the series, with the branch-mint coins a collector tends to add.
    Series wheat{"SMALL CENT", "LINCOLN WHEAT", 1.0f, "1", "1909", 0.15, {}};
    for (int year = 1909; year <= 1958; ++year) {
        std::string y = std::to_string(year);
        wheat.coins.emplace_back(y, year == 1909 ? "LINCOLN WHEAT VDB" : "LINCOLN WHEAT");
        if (year >= 1911 && draw.chance(30)) wheat.coins.emplace_back(y + "-D", "LINCOLN WHEAT");
        if (year <= 1915 || draw.chance(10)) wheat.coins.emplace_back(y + "-S", "LINCOLN WHEAT");
    }
    all.push_back(wheat);

    Series buffalo{"FIVE CENTS", "BUFFALO", 5.0f, "5", "1913", 1.2, {}};
    buffalo.coins.emplace_back("1913", "BUFFALO TYPE 1");
    buffalo.coins.emplace_back("1913", "BUFFALO TYPE 2");
    for (int year = 1914; year <= 1938; ++year) {
        if (draw.chance(45)) buffalo.coins.emplace_back(std::to_string(year), "BUFFALO");
    }
    all.push_back(buffalo);

    Series mercury{"DIME", "MERCURY", 10.0f, "10", "1916", 2.5, {}};
    for (int year = 1916; year <= 1945; year += 1 + draw.below(3)) {
        mercury.coins.emplace_back(std::to_string(year), "MERCURY");
    }
    all.push_back(mercury);

    Series washington{"QUARTER DOLLAR", "WASHINGTON SILVER", 25.0f, "25", "1932", 5.0, {}};
    for (int year = 1932; year <= 1964; ++year) {
        if (year == 1933 || (year != 1932 && !draw.chance(55))) continue;
        std::string y = std::to_string(year);
        washington.coins.emplace_back(y, "WASHINGTON");
        if (year == 1932) washington.coins.emplace_back(y + "-D", "WASHINGTON");
    }
    all.push_back(washington);

    Series morgan{"DOLLAR", "MORGAN", 100.0f, "100", "1878", 28.0, {}};
    static const char* const mints[] = {"", "-O", "-S", "-CC"};
    for (int year = 1878; year <= 1921; ++year) {
        if (year >= 1905 && year <= 1920) continue;  // none were struck
        if (!draw.chance(30)) continue;
        morgan.coins.emplace_back(std::to_string(year) + mints[draw.below(4)], "MORGAN");
    }
    all.push_back(morgan);

    return all;
}

template <std::size_t N>
bool write_records(const std::filesystem::path& path,
                   const std::vector<std::array<std::uint8_t, N>>& records) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& bytes : records) {
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_samples DIR\n"
                     "Writes the sample collection (COINMSTR and its coin files) into DIR.\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::cerr << "make_samples: cannot create " << dir << ": " << error.message() << '\n';
        return 1;
    }

    Draw draw(1909);
    std::vector<FileDescription::Bytes> master;
    std::vector<std::string> names_taken;
    for (const Series& series : invent_series(draw)) {
        // A second series of one face value takes the successor of the first one's name.
        std::string name = first_file_name(series.face_text, 'A');
        for (const std::string& taken : names_taken) {
            if (taken.substr(0, 6) == name.substr(0, 6)) name = next_file_name(taken);
        }
        names_taken.push_back(name);

        std::vector<CoinRecord::Bytes> coins;
        for (const auto& [date, variety] : series.coins) {
            coins.push_back(make_coin(draw, series, date, variety).encode());
        }
        if (!write_records(dir / name, coins)) {
            std::cerr << "make_samples: cannot write " << (dir / name) << '\n';
            return 1;
        }

        FileDescription description;
        description.record_count = static_cast<std::int16_t>(coins.size());
        description.denomination.assign(series.denomination);
        description.variety.assign(series.variety);
        description.face_value = series.face_value;
        description.first_year.assign(series.first_year);
        description.file_name.assign(name);
        master.push_back(description.encode());
        std::cout << name << "  " << coins.size() << " records  " << series.denomination << ' '
                  << series.variety << '\n';
    }
    if (!write_records(dir / "COINMSTR", master)) {
        std::cerr << "make_samples: cannot write " << (dir / "COINMSTR") << '\n';
        return 1;
    }
    std::cout << "COINMSTR  " << master.size() << " file descriptions\n";
    return 0;
}

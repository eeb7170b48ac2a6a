// The scripted session harness and fixture builders.
#include "support/harness.h"

#include <fstream>
#include <iterator>
#include <random>

#include "data/record_file.h"
#include "program.h"
#include "shell/control.h"

namespace quarvel::testing {

// `count` is narrowed to 16 bits, so a fixture can state at most 32767 records. It is stored as
// given and not compared with any coin file, which lets a test describe a file whose real length
// differs.
data::FileDescription description(int count, std::string_view denomination,
                                  std::string_view variety, float face_value,
                                  std::string_view first_year, std::string_view file_name) {
    data::FileDescription d;
    d.record_count = static_cast<std::int16_t>(count);
    d.denomination.assign(denomination);
    d.variety.assign(variety);
    d.face_value = face_value;
    d.first_year.assign(first_year);
    d.file_name.assign(file_name);
    return d;
}

data::CoinRecord coin(std::string_view date, std::string_view variety, std::string_view grade,
                      int quantity, float value, float cost) {
    data::CoinRecord r;
    r.date.assign(date);
    r.variety.assign(variety);
    r.grade.assign(grade);
    r.quantity = static_cast<std::int16_t>(quantity);
    r.value = value;
    r.cost = cost;
    return r;
}

// Contents follow from the index alone. With the default first year, i = 0 gives date 1901,
// "VARIETY 1", quantity 1, value 1.25 and cost 0.50; i = 3 gives 1904, "VARIETY 4", quantity 1
// again, value 4.25 and cost 3.50. Zero or a negative `n` gives an empty list.
std::vector<data::CoinRecord> numbered_coins(int n, int first_year) {
    std::vector<data::CoinRecord> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(coin(std::to_string(first_year + i), "VARIETY " + std::to_string(i + 1), "12",
                         1 + i % 3, 1.25f + static_cast<float>(i), 0.5f + static_cast<float>(i)));
    }
    return v;
}

// Starts from the real menu so that its entries and keys stay as they are, then empties each
// function before filling in the given ones. A key the menu lacks is ignored without an error, and
// when a key is given twice the later function wins.
shell::MenuTable menu_with(std::initializer_list<std::pair<char, shell::MenuFunction>> functions) {
    shell::MenuTable menu = program_menu();
    for (shell::MenuEntry& e : menu) {
        e.function = nullptr;
        for (const auto& [key, fn] : functions) {
            if (key == e.key) e.function = fn;
        }
    }
    return menu;
}

// Returns a reference into the caller's table, so assigning to it changes that menu; it must not
// outlive the table. An unknown key throws, since there is no slot to refer to.
shell::MenuFunction& function_of(shell::MenuTable& menu, char key) {
    for (shell::MenuEntry& e : menu) {
        if (e.key == key) return e.function;
    }
    throw std::out_of_range(std::string("no menu item for ") + key);
}

// Returns a copy, unlike function_of. Null can mean two things here: the menu has no such key, or
// it has the entry but with no function behind it.
shell::MenuFunction menu_function(char key) {
    for (const shell::MenuEntry& e : program_menu()) {
        if (e.key == key) return e.function;
    }
    return nullptr;
}

namespace {
std::filesystem::path make_temp_dir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto p = base / ("quarvel-test-" + std::to_string(rd()));
        // create_directory returns false when the name is already taken, and the loop then draws
        // another number. Other errors throw, so the loop cannot spin on an unwritable temporary
        // folder.
        if (std::filesystem::create_directory(p)) return p;
    }
}
}  // namespace

// Members are built in the order the header declares them, not in the order of this list. The
// session comes last because it takes the console, printer, clock and file system, and `fs` needs
// `real_fs` before it. The old current directory is read here, before the body changes it.
SessionTest::SessionTest()
    : dir(make_temp_dir()),
      previous_dir(std::filesystem::current_path()),
      real_fs(data::make_posix_file_system()),
      fs(*real_fs),
      s(con, printer, clock, fs) {
    std::filesystem::current_path(dir);
    keys.watch(&con.screen());
}

SessionTest::~SessionTest() {
    // Order matters: the session closes its files while their folder still exists, then the
    // process steps out of the folder, and then the folder is deleted. The error code keeps a
    // failed removal from throwing out of a destructor.
    s.close_all();
    std::filesystem::current_path(previous_dir);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Encoded descriptions are laid end to end with no header, which is the layout read_master steps
// through. An empty list leaves an empty file, not a missing one.
void SessionTest::write_master(const std::vector<data::FileDescription>& descriptions) {
    std::string bytes;
    for (const auto& d : descriptions) {
        auto b = d.encode();
        bytes.append(b.begin(), b.end());
    }
    write_bytes(data::master_file_name, bytes);
}

void SessionTest::write_coins(const std::string& name,
                              const std::vector<data::CoinRecord>& records) {
    std::string bytes;
    for (const auto& r : records) {
        auto b = r.encode();
        bytes.append(b.begin(), b.end());
    }
    write_bytes(name, bytes);
}

void SessionTest::write_bytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, so read_master and read_coins return no
// records for it. Use exists() to tell a missing file from an empty one.
std::string SessionTest::read_bytes(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool SessionTest::exists(const std::string& name) const {
    return std::filesystem::exists(dir / name);
}

std::vector<data::FileDescription> SessionTest::read_master() const {
    std::string b = read_bytes(data::master_file_name);
    std::vector<data::FileDescription> out;
    // Only whole descriptions are decoded. A file two and a half descriptions long yields two, and
    // the tail is dropped silently, so a test about stray bytes has to look at read_bytes.
    for (std::size_t off = 0; off + data::description_size <= b.size();
         off += data::description_size) {
        data::FileDescription::Bytes raw;
        std::copy_n(reinterpret_cast<const std::uint8_t*>(b.data()) + off, raw.size(), raw.begin());
        out.push_back(data::FileDescription::decode(raw));
    }
    return out;
}

std::vector<data::CoinRecord> SessionTest::read_coins(const std::string& name) const {
    std::string b = read_bytes(name);
    std::vector<data::CoinRecord> out;
    for (std::size_t off = 0; off + data::coin_record_size <= b.size();
         off += data::coin_record_size) {
        data::CoinRecord::Bytes raw;
        std::copy_n(reinterpret_cast<const std::uint8_t*>(b.data()) + off, raw.size(), raw.begin());
        out.push_back(data::CoinRecord::decode(raw));
    }
    return out;
}

// The count comes from the length of the opened file, so the file must be written before this
// call; a later write_master does not update it.
void SessionTest::open_master() {
    s.open_master();
    s.master_count = data::count_from_length(s.master().length());
}

bool SessionTest::run(const shell::MenuFunction& fn) {
    try {
        fn(s);
    } catch (const shell::BackToMenu&) {
        return false;
    }
    return true;
}

int SessionTest::run_trapped(const shell::MenuFunction& fn) {
    try {
        run(fn);
    } catch (const data::Error& f) {
        shell::error_trap(s, f.number);
        return f.number;
    } catch (const console::DeviceFailure& d) {
        int n = data::error_number_for_errno(d.errno_value);
        shell::error_trap(s, n);
        return n;
    }
    return 0;
}

// Both checks are non-fatal, so one mismatch does not hide the later ones. The pending count
// catches a script that ended early, whose untaken looks would otherwise go unnoticed.
void SessionTest::expect_snapshots() const {
    for (const auto& look : keys.snapshots())
        EXPECT_TRUE(matches_screen_file(look.screen, look.name));
    EXPECT_EQ(keys.pending(), 0u) << "the script was not used up: a look or keys were left";
}

int SessionTest::run_program(const shell::MenuTable& menu) {
    return shell::run_program(s, menu);
}

}  // namespace quarvel::testing

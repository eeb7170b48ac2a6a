// Collection states: damaged bytes reported and read as the program reads them, the folder
// read through the seam alike, and the totals the value report would give.
#include "collection/snapshot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>

#include "collection/states.h"
#include "data/failure.h"

namespace quarvel::testing {
namespace {

using collection::DamageKind;
using collection::Snapshot;

std::vector<DamageKind> kinds(const Snapshot& s) {
    std::vector<DamageKind> out;
    for (const collection::Damage& d : s.damage) out.push_back(d.kind);
    return out;
}

TEST(Snapshot, DamagedBytesAreReportedAndReadAsTheProgramReadsThem) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto three = numbered_coins(3);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> master;
        std::map<std::string, std::vector<std::uint8_t>> files;
        std::vector<DamageKind> damage;
        std::size_t descriptions, files_read, records;  // records of the first file read
    };
    State one;
    one.file("0001A1", "CENT", "LINCOLN", three);
    auto master_with = [&](data::FileDescription d) {
        State s;
        s.master.push_back(d);
        return s.master_bytes();
    };
    auto short_by = [&](std::vector<std::uint8_t> b, std::size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    std::vector<std::uint8_t> with_partial = one.master_bytes();
    with_partial.insert(with_partial.end(), 34, 'X');  // half a description more
    std::vector<std::uint8_t> short_file = record_bytes(three);
    short_file.resize(2 * data::coin_record_size + 20);
    const std::vector<std::uint8_t> too_long(32768 * data::description_size, 0);
    const Case cases[] = {
        {"clean", one.master_bytes(), one.files, {}, 1, 1, 3},
        // 1.5 descriptions round to 2, the second read on past the end as zero bytes.
        {"half a description", with_partial, one.files, {DamageKind::partial_description}, 2, 1, 3},
        // 67 of 68 bytes round to one description, its last byte zero: a name with a NUL.
        {"master cut short",
         short_by(one.master_bytes(), 1),
         one.files,
         {DamageKind::partial_description, DamageKind::bad_file_name},
         1,
         0,
         0},
        {"count past the file",
         master_with(description(3, "CENT", "", 1, "", "0001A1")),
         {{"0001A1", short_file}},
         {DamageKind::count_past_file},
         1,
         1,
         3},
        {"count over 1000",
         master_with(description(1200, "CENT", "", 1, "", "0001A1")),
         {{"0001A1", record_bytes(numbered_coins(1200))}},
         {DamageKind::count_over_maximum},
         1,
         1,
         1200},
        {"count below 0",
         master_with(description(-4, "CENT", "", 1, "", "0001A1")),
         one.files,
         {DamageKind::negative_count},
         1,
         1,
         0},
        {"missing file", one.master_bytes(), {}, {DamageKind::missing_file}, 1, 1, 3},
        {"not a plain name",
         master_with(description(1, "CENT", "", 1, "", "../x")),
         one.files,
         {DamageKind::bad_file_name},
         1,
         0,
         0},
        {"face value not finite",
         master_with(description(0, "CENT", "", inf, "", "0001A1")),
         one.files,
         {DamageKind::not_finite},
         1,
         1,
         0},
        {"value and cost not finite",
         master_with(description(2, "CENT", "", 1, "", "0001A1")),
         {{"0001A1",
           record_bytes({coin("1909", "", "", 1, nan, 1), coin("1910", "", "", 1, 1, -inf)})}},
         {DamageKind::not_finite, DamageKind::not_finite},
         1,
         1,
         2},
        {"more than a count reaches", too_long, one.files, {DamageKind::master_too_long}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Snapshot s = collection::snapshot_from_bytes(c.master, c.files);
        EXPECT_EQ(kinds(s), c.damage) << c.name;
        EXPECT_EQ(s.descriptions.size(), c.descriptions) << c.name;
        ASSERT_EQ(s.files.size(), c.files_read) << c.name;
        if (c.files_read > 0) {
            EXPECT_EQ(s.files[0].record_count, c.records) << c.name;
        }
    }
}

// The master file's count is 16 bits: a length that rounds to 32767 descriptions is read,
// half a description more (which rounds to 32768) is too long, and neither throws.
TEST(Snapshot, TheLongestMasterFileIsTheOneThatRoundsTo32767) {
    struct Case {
        std::size_t extra;  // bytes past 32767 whole descriptions
        std::vector<DamageKind> damage;
        std::size_t descriptions;
    };
    for (const Case& c : {Case{0, {}, 32767}, Case{33, {DamageKind::partial_description}, 32767},
                          Case{34, {DamageKind::master_too_long}, 0}}) {
        SCOPED_TRACE(c.extra);
        const std::vector<std::uint8_t> master(32767 * data::description_size + c.extra, ' ');
        const Snapshot s = collection::snapshot_from_bytes(
            master, std::map<std::string, std::vector<std::uint8_t>>{});
        EXPECT_EQ(kinds(s), c.damage);
        EXPECT_EQ(s.descriptions.size(), c.descriptions);
    }
}

TEST(Snapshot, WhatItReadsOfADamagedFile) {
    // Past the end of a short file a record reads as zero bytes: blank, no coin.
    std::vector<std::uint8_t> bytes = record_bytes(numbered_coins(3));
    bytes.resize(2 * data::coin_record_size + 8);
    State s;
    s.master.push_back(description(3, "CENT", "", 1, "", "0001A1"));
    s.files["0001A1"] = bytes;
    Snapshot snap = s.snapshot();
    ASSERT_EQ(snap.files.size(), 1u);
    EXPECT_EQ(snap.files[0].records[1], numbered_coins(3)[1]);
    EXPECT_EQ(snap.files[0].records[2].date.str(), "1903    ");
    EXPECT_EQ(snap.files[0].records[2].variety.str(), std::string(20, '\0'));
    EXPECT_EQ(snap.files[0].records[2].quantity, 0);
    EXPECT_EQ(snap.damage[0].reason, "record count 3 but the file holds 2 records");

    EXPECT_EQ(snap.files[0].records_past_file(), 0);
    // Past the last byte nothing is held: those records are zero, and counted.
    s.files["0001A1"].resize(data::coin_record_size);
    snap = s.snapshot();
    EXPECT_EQ(snap.files[0].records.size(), 1u);
    EXPECT_EQ(snap.files[0].records_past_file(), 2);

    // A missing file holds no record, and says so.
    s.files.clear();
    snap = s.snapshot();
    EXPECT_TRUE(snap.files[0].missing);
    EXPECT_EQ(snap.files[0].record_count, 3);
    EXPECT_EQ(snap.files[0].records_past_file(), 3);

    // A name a second description gives is left out, not read again.
    State twice;
    twice.file("0001A1", "CENT", "LINCOLN", numbered_coins(2));
    twice.master.push_back(twice.master[0]);
    snap = twice.snapshot();
    EXPECT_EQ(kinds(snap), std::vector<DamageKind>{DamageKind::named_twice});
    EXPECT_EQ(snap.files.size(), 1u);
    EXPECT_EQ(snap.damage[0].description, 2);
}

TEST(Snapshot, TotalsAreTheValueReportsSums) {
    State s;
    s.file("0001A1", "CENT", "LINCOLN",
           {coin("1909", "VDB", "04", 3, 1.5f, 1.0f), coin(" 1910", "", "12", 2, 0.25f, 4.0f)});
    s.file("0005A1", "FIVE CENTS", "JEFFERSON", {coin("1942", "", "", 1, 16777216.0f, 1.0f)});
    // A description naming a missing file still counts its file and its records.
    s.master.push_back(description(2, "DIME", "MERCURY", 0.1f, "1916", "0010A1"));
    const collection::SnapshotTotals t = collection::totals_of(s.snapshot());
    EXPECT_EQ(t.files, 3);
    EXPECT_EQ(t.records, 5);
    EXPECT_EQ(t.blank_records, 3);  // the blanked one and the two of the missing file
    EXPECT_EQ(t.coins, 6);
    EXPECT_EQ(t.cost, 12.0f);
    // 4.5 + 0.5 to the first file, then the second added file by file: 2^24 + 5 rounds to an
    // even 2^24 + 4 in single precision.
    EXPECT_EQ(t.value, 16777220.0f);
}

class SnapshotFolder : public SessionTest {};

TEST_F(SnapshotFolder, ReadsTheFolderAsTheBytesGiveIt) {
    State state;
    state.file("0001A1", "CENT", "LINCOLN", numbered_coins(4));
    state.file("0005A1", "FIVE CENTS", "JEFFERSON", numbered_coins(2));
    state.master.push_back(description(1, "DIME", "", 0.1f, "", "0010A1"));  // missing
    write_master(state.master);
    write_coins("0001A1", numbered_coins(4));
    // Records past the count are not read.
    write_coins("0005A1", numbered_coins(5));
    const Snapshot from_folder = collection::snapshot_from_folder(fs, "");
    const Snapshot from_bytes = state.snapshot();
    ASSERT_EQ(from_folder.files.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(from_folder.files[i].records, from_bytes.files[i].records) << i;
        EXPECT_EQ(from_folder.files[i].record_count, from_bytes.files[i].record_count) << i;
        EXPECT_EQ(from_folder.files[i].missing, from_bytes.files[i].missing) << i;
    }
    EXPECT_EQ(kinds(from_folder), kinds(from_bytes));
}

TEST_F(SnapshotFolder, WhatCannotBeReadThrowsAndNothingIsWritten) {
    State state;
    state.file("0001A1", "CENT", "LINCOLN", numbered_coins(4));
    write_master(state.master);
    write_coins("0001A1", numbered_coins(4));
    const auto before = read_bytes("COINMSTR") + read_bytes("0001A1");
    // Every call of the read failed in turn: the failure, never half a state.
    fs.reset_count();
    (void)collection::snapshot_from_folder(fs, "");
    const long calls = fs.calls();
    ASSERT_GT(calls, 3);
    for (long n = 1; n <= calls; ++n) {
        fs.fail_call(n, EIO);
        try {
            fs.reset_count();
            (void)collection::snapshot_from_folder(fs, "");
            ADD_FAILURE() << "call " << n << " failed without an error";
        } catch (const data::Error& f) {
            EXPECT_EQ(f.number, data::error_number_for_errno(EIO)) << n;
        }
    }
    fs.disarm();
    EXPECT_EQ(read_bytes("COINMSTR") + read_bytes("0001A1"), before);

    // A link is never followed.
    std::filesystem::rename(dir / "0001A1", dir / "elsewhere");
    std::filesystem::create_symlink("elsewhere", dir / "0001A1");
    try {
        (void)collection::snapshot_from_folder(fs, "");
        ADD_FAILURE() << "a linked coin file was read";
    } catch (const data::Error& f) {
        EXPECT_EQ(f.number, data::error::path_access);
    }
    std::filesystem::remove(dir / "COINMSTR");
    try {
        (void)collection::snapshot_from_folder(fs, "");
        ADD_FAILURE() << "no master file, yet no error";
    } catch (const data::Error& f) {
        EXPECT_EQ(f.number, data::error::file_not_found);
    }
    EXPECT_FALSE(exists("COINMSTR"));
}

}  // namespace
}  // namespace quarvel::testing

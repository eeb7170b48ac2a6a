// The record layouts byte for byte, count from length, remove n and append.
#include "data/records.h"

#include <gtest/gtest.h>

#include <bit>

#include "data/failure.h"
#include "data/record_file.h"
#include "support/harness.h"

namespace quarvel::testing {
namespace {

// Checks how records are laid out in bytes and how the session keeps the master file. The layout
// tests encode a record, compare single bytes and text slices with fixed positions, then decode it
// back. The MasterOps tests write files through the harness, act on them through the session or a
// RecordFile, and compare what the disk then holds. The file system they share counts its calls
// and can be told to fail one, so a test can check how many calls a read costs and how a failure
// is reported. Records are numbered from 1, while the vectors read back start at 0.
TEST(Layouts, FileDescriptionBytes) {
    auto d = description(12, "SMALL CENT", "INDIAN HEAD", 0.5f, "1859", "0000005A");
    auto b = d.encode();
    ASSERT_EQ(b.size(), 68u);
    EXPECT_EQ(b[0], 12);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 22), "SMALL CENT          ");
    EXPECT_EQ(std::string(b.begin() + 22, b.begin() + 52), "INDIAN HEAD" + std::string(19, ' '));
    // 0.5f is 0x3F000000, little-endian.
    EXPECT_EQ(b[52], 0x00);
    EXPECT_EQ(b[55], 0x3F);
    EXPECT_EQ(std::string(b.begin() + 56, b.begin() + 60), "1859");
    EXPECT_EQ(std::string(b.begin() + 60, b.end()), "0000005A");
    EXPECT_EQ(data::FileDescription::decode(b), d);
}

// The fields follow one another without padding: date 8 bytes, variety 20, grade 2, quantity 2,
// then two 4-byte reals, which makes 40.
TEST(Layouts, CoinRecordBytes) {
    auto r = coin("1909", "VDB", "04", -2, 1.5f, 0.75f);
    auto b = r.encode();
    ASSERT_EQ(b.size(), 40u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "1909    ");
    EXPECT_EQ(std::string(b.begin() + 28, b.begin() + 30), "04");
    // Quantity is a signed 16-bit number, low byte first: -2 is 0xFFFE, so FE comes before FF.
    EXPECT_EQ(b[30], 0xFE);
    EXPECT_EQ(b[31], 0xFF);
    EXPECT_EQ(b[35], 0x3F);  // 1.5f = 0x3FC00000
    EXPECT_EQ(b[34], 0xC0);
    EXPECT_EQ(data::CoinRecord::decode(b), r);
}

// The second text has 21 characters, so its final S is dropped without an error. The shorter PENNY
// must replace the whole field, or letters of the previous text would remain after it.
TEST(Layouts, TextCutAndPadded) {
    data::FixedText<20> t("EXACTLY TWENTY CHARS");
    EXPECT_EQ(t.view(), "EXACTLY TWENTY CHARS");
    t.assign("TWENTY ONE CHARACTERS");
    EXPECT_EQ(t.view(), "TWENTY ONE CHARACTER");
    t.assign("PENNY");
    EXPECT_EQ(t.trimmed(), "PENNY");
}

// The start of the date decides: " 1909" is blank although digits follow. A leading zero byte or
// tab counts like a space, so a record read from past the end of a file is blank too.
TEST(Layouts, BlankCoinRecord) {
    EXPECT_TRUE(coin(" 1909", "", "", 1, 0, 0).is_blank());
    EXPECT_FALSE(coin("1909", "", "", 1, 0, 0).is_blank());
    EXPECT_TRUE(data::CoinRecord::zero().is_blank());
    auto tab = coin("\t1909", "", "", 1, 0, 0);
    EXPECT_TRUE(tab.is_blank());
}

// The count is length / 68, with an exact half going to the even neighbour: 102 / 68 = 1.5 gives
// 2, 170 / 68 = 2.5 also gives 2, and 238 / 68 = 3.5 gives 4. One byte matters at the edge: 34
// gives 0, 35 gives 1.
TEST(CountFromLength, HalvesToEven) {
    struct Case {
        std::uint64_t length;
        int count;
    };
    for (Case c : {Case{0, 0}, Case{68, 1}, Case{102, 2}, Case{170, 2}, Case{238, 4}, Case{680, 10},
                   Case{68000, 1000}, Case{34, 0}, Case{35, 1}}) {
        EXPECT_EQ(data::count_from_length(c.length), c.count) << c.length;
    }
}

class MasterOps : public SessionTest {
  protected:
    // Joins the encoded records into the bytes a file of them would hold, so that a test can add a
    // torn tail.
    static std::string read_bytes_of(const std::vector<data::FileDescription>& v) {
        std::string bytes;
        for (const auto& d : v) {
            const auto b = d.encode();
            bytes.append(b.begin(), b.end());
        }
        return bytes;
    }
    std::vector<data::FileDescription> five() {
        std::vector<data::FileDescription> v;
        for (int i = 1; i <= 5; ++i) {
            v.push_back(
                description(i, "D" + std::to_string(i), "V", 1, "1900", "F" + std::to_string(i)));
        }
        return v;
    }
};

// Removal moves the later records up one place and blanks the freed last one. The file keeps its
// five records while master_count drops to 4, so the count, not the length, says where the next
// append goes: into the blank fifth place.
TEST_F(MasterOps, RemoveMiddleThenAppend) {
    write_master(five());
    open_master();
    s.remove_description(3);
    EXPECT_EQ(s.master_count, 4);
    auto m = read_master();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[2].file_name.trimmed(), "F4");
    EXPECT_EQ(m[3].file_name.trimmed(), "F5");
    EXPECT_EQ(m[4], data::FileDescription::blank());
    s.append_description(description(9, "NEW", "V", 1, "1900", "F9"));
    EXPECT_EQ(s.master_count, 5);
    m = read_master();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[4].file_name.trimmed(), "F9");
}

TEST_F(MasterOps, RemoveOnlyLeavesOneBlankRecord) {
    write_master({five()[0]});
    open_master();
    s.remove_description(1);
    EXPECT_EQ(s.master_count, 0);
    // A blank description in field order: a zero count, 20 + 30 spaces, a zero real, then 4 + 8
    // spaces, 68 bytes in all.
    const std::string blank =
        std::string(2, '\0') + std::string(50, ' ') + std::string(4, '\0') + std::string(12, ' ');
    EXPECT_EQ(read_bytes(data::master_file_name), blank);
}

TEST_F(MasterOps, ReadPastTheEndIsZeroBytes) {
    write_coins("C", numbered_coins(5));
    data::RecordFile f(fs, "C", data::coin_record_size);
    EXPECT_EQ(data::read_coin(f, 7), data::CoinRecord::zero());
    auto block = data::read_coins(f, 7);
    ASSERT_EQ(block.size(), 7u);
    EXPECT_EQ(block[4].date.trimmed(), "1905");
    EXPECT_EQ(block[6], data::CoinRecord::zero());
    // A partial last record reads with zeros in its missing part.
    write_bytes("P", std::string(60, 'x'));
    data::RecordFile p(fs, "P", data::coin_record_size);
    // Record 2 starts at byte 40, so 20 of the 60 bytes belong to it. They fill the date and 12
    // characters of the variety; quantity, at offset 30, gets zeros.
    auto r = data::read_coin(p, 2);
    EXPECT_EQ(r.date.view(), "xxxxxxxx");
    EXPECT_EQ(r.quantity, 0);
}

// The reports read a whole file at once: one call to the file system, and the same records
// as reading them one by one, zero bytes past the end and a torn last record included.
TEST_F(MasterOps, WholeFileReadsAreOneCallAndMatchRecordReads) {
    write_bytes("M", read_bytes_of(five()) + std::string(30, 'x'));
    data::RecordFile m(fs, "M", data::description_size);
    fs.reset_count();
    const auto descriptions = data::read_descriptions(m, 8);
    // Read before the loop below, whose single-record reads go to the same file system and would
    // raise the number.
    EXPECT_EQ(fs.calls(), 1);
    ASSERT_EQ(descriptions.size(), 8u);
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(descriptions[n - 1], data::read_description(m, n)) << n;
    EXPECT_EQ(descriptions[2].file_name.trimmed(), "F3");
    EXPECT_TRUE(data::read_descriptions(m, 0).empty());
    EXPECT_TRUE(data::read_descriptions(m, -3).empty());

    auto coins = numbered_coins(4);
    coins[1].quantity = -7;
    coins[1].value = 2.5f;
    coins[1].cost = -0.125f;
    write_coins("C", coins);
    // Four records take 160 bytes, so the 35 extra ones form a torn record 5. The tear falls
    // inside the first real, at offsets 32 to 35, with one of its bytes missing. Record 6 lies
    // wholly past the end.
    write_bytes("T", read_bytes("C") + std::string(35, '\x01'));
    data::RecordFile c(fs, "T", data::coin_record_size);
    fs.reset_count();
    const auto records = data::read_coins(c, 6);
    EXPECT_EQ(fs.calls(), 1);
    ASSERT_EQ(records.size(), 6u);
    const std::vector<std::uint8_t> block = c.read_block(1, 6);
    for (int n = 1; n <= 6; ++n) {
        const data::CoinRecord one = data::read_coin(c, n);
        EXPECT_EQ(records[n - 1], one) << n;
        // Record n starts at (n - 1) * 40 in the block. This relies on read_block padding its
        // result to the 240 bytes asked for, although the file holds 195.
        const data::CoinAmounts a =
            data::coin_amounts(std::span<const std::uint8_t, data::coin_record_size>(
                block.data() + (n - 1) * data::coin_record_size, data::coin_record_size));
        EXPECT_EQ(a.quantity, one.quantity) << n;
        // Compared as bits, because == would treat 0 and -0 as equal and a NaN as different from
        // itself.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.value), std::bit_cast<std::uint32_t>(one.value));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.cost), std::bit_cast<std::uint32_t>(one.cost));
    }
    EXPECT_EQ(records[1].quantity, -7);
    EXPECT_EQ(records[1].cost, -0.125f);
}

TEST_F(MasterOps, PlainNames) {
    for (const char* bad :
         {"", ".", "..", "a/b", "../x", "COINMSTR", "COINSORT.NEW", "COINMSTR.NEW", "COINMSTR.BAK",
          "COINMSTR.TMP", "coinmstr", "CoinSort.New"})
        EXPECT_FALSE(data::is_plain_name(bad)) << bad;
    EXPECT_FALSE(data::is_plain_name(std::string("a\0b", 3)));
    for (const char* good : {"000025A1", "PENNY", "...", "A B", "COIN.BAK", "COINMST", "COINMSTRS"})
        EXPECT_TRUE(data::is_plain_name(good));
    write_master({});
    open_master();
    try {
        s.open_coin_file(shell::Slot::coin, data::FixedText<8>("../evil"));
        ADD_FAILURE();
    } catch (const data::Error& f) {
        EXPECT_EQ(f.number, 64);
    }
    EXPECT_FALSE(exists("../evil"));
}

TEST_F(MasterOps, MissingCoinFileIsCreatedEmpty) {
    write_master({});
    open_master();
    s.open_coin_file(shell::Slot::coin, data::FixedText<8>("000001A1"));
    EXPECT_TRUE(exists("000001A1"));
    EXPECT_EQ(s.file(shell::Slot::coin).length(), 0u);
}

TEST_F(MasterOps, FailingCallBecomesErrorNumber) {
    write_master(five());
    open_master();
    fs.fail_call(fs.calls() + 1, ENOSPC);
    try {
        s.write_description(1, s.read_description(1));
        ADD_FAILURE();
    } catch (const data::Error& f) {
        EXPECT_EQ(f.number, 61);
    }
}

TEST(ErrorNumbers, ErrnoTable) {
    EXPECT_EQ(data::error_number_for_errno(ENOENT), 53);
    EXPECT_EQ(data::error_number_for_errno(ENOSPC), 61);
    EXPECT_EQ(data::error_number_for_errno(EACCES), 70);
    EXPECT_EQ(data::error_number_for_errno(EROFS), 70);
    EXPECT_EQ(data::error_number_for_errno(EIO), 57);
    EXPECT_EQ(data::error_number_for_errno(EXDEV), 74);
}

}  // namespace
}  // namespace quarvel::testing

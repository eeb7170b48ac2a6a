// The members a backup is compressed into: every byte back in order whatever the number of
// workers, the same file from one worker or several, no more than a window held, and a failed
// write the last one made.
#include "backups/gzip_members.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "backups/gzip_inflate.h"

namespace quarvel::testing {
namespace {

using backups::GzipMembers;
using backups::member_size;

// Bytes like a coin file's: fixed-length records, some fields repeating, some not.
std::string records(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n);
    while (s.size() < n) {
        s += "1916D   MERCURY ";
        for (int i = 0; i < 24; ++i) s.push_back(static_cast<char>('0' + rng() % 10));
    }
    s.resize(n);
    return s;
}

// Written in pieces of `piece` bytes through `workers` workers.
std::vector<std::string> compressed(const std::string& in, unsigned workers, std::size_t piece) {
    std::vector<std::string> out;
    GzipMembers m([&](const unsigned char* b, std::size_t n) { out.emplace_back(b, b + n); },
                  backups::member_level, workers);
    for (std::size_t at = 0; at < in.size(); at += piece)
        m.write(in.data() + at, std::min(piece, in.size() - at));
    m.finish();
    return out;
}

TEST(GzipMembers, EveryByteComesBackInOrderAndTheFileIsTheSameForAnyNumberOfWorkers) {
    struct Case {
        std::size_t size, piece;
        std::size_t members;
    };
    for (const Case& c : std::vector<Case>{{0, 1, 1},
                                           {1, 1, 1},
                                           {member_size - 1, 10240, 1},
                                           {member_size, 10240, 1},
                                           {member_size + 1, 10240, 2},
                                           {5 * member_size + 123, 10240, 6},
                                           {3 * member_size, 3 * member_size, 3}}) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes in pieces of " << c.piece);
        const std::string in = records(c.size, static_cast<unsigned>(c.size));
        const std::vector<std::string> one = compressed(in, 1, c.piece);
        std::string file;
        for (const std::string& m : one) file += m;
        const auto members = gzip_members_of(file);
        ASSERT_TRUE(members);
        ASSERT_EQ(members->size(), c.members);
        std::string back;
        for (const std::string& m : *members) {
            EXPECT_LE(m.size(), member_size);
            back += m;
        }
        EXPECT_TRUE(back == in);
        for (unsigned workers : {2u, 5u}) EXPECT_TRUE(compressed(in, workers, c.piece) == one);
    }
}

TEST(GzipMembers, HoldsNoMoreThanItsWindowBeforeWriting) {
    // Two workers hold four chunks; the fifth full chunk makes the oldest go out.
    std::size_t written = 0;
    GzipMembers m([&](const unsigned char*, std::size_t) { ++written; }, backups::member_level, 2);
    const std::string chunk = records(member_size, 7);
    for (std::size_t k = 1; k <= 40; ++k) {
        m.write(chunk.data(), chunk.size());
        EXPECT_GE(written + 4, k) << "after " << k << " chunks";
    }
    m.finish();
    EXPECT_EQ(written, 40u);
}

TEST(GzipMembers, AFailedWriteIsTheLastAndReachesTheCaller) {
    const std::string in = records(20 * member_size, 3);
    for (std::size_t fail_at : {1u, 3u, 12u, 20u}) {
        SCOPED_TRACE(fail_at);
        std::size_t calls = 0, after = 0;
        bool failed = false;
        {
            GzipMembers m(
                [&](const unsigned char*, std::size_t) {
                    if (failed) ++after;
                    if (++calls == fail_at) {
                        failed = true;
                        throw std::runtime_error("disk full");
                    }
                },
                backups::member_level, 3);
            EXPECT_THROW(
                {
                    for (std::size_t at = 0; at < in.size(); at += 65536)
                        m.write(in.data() + at, 65536);
                    m.finish();
                },
                std::runtime_error);
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(after, 0u);
    }
}

}  // namespace
}  // namespace quarvel::testing

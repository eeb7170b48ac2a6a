/*
 * Builds the collection on which the whole-collection proofs run, and runs a body in a forked
 * child that dies at a chosen call. Parent and child share the folder but not memory, so the disk
 * is what the parent can examine afterwards.
 */
#include "faults/proof_collection.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

namespace quarvel::testing {

std::string bytes_of(const data::CoinRecord& r) {
    auto b = r.encode();
    return {b.begin(), b.end()};
}

void ProofCollectionTest::write_proof_collection() {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::filesystem::remove_all(entry.path());
    }
    // The counts here must equal the records written below, or the check would report findings
    // before any fault.
    write_master({description(12, "QUARTER", "WASHINGTON", 25, "1932", "000025A1"),
                  description(5, "QUARTER", "STANDING LIBERTY", 25, "1916", "000025A2"),
                  description(3, "SMALL CENT", "INDIAN HEAD", 1, "1859", "000001A1")});
    write_coins("000025A1", numbered_coins(12, 1932));
    write_coins("000025A2", numbered_coins(5, 1916));
    write_coins("000001A1", numbered_coins(3, 1859));
    std::filesystem::create_directory(dir / "A");
    const auto archived = description(4, "HALF DOLLAR", "WALKING LIBERTY", 50, "1916", "000050A1");
    const auto b = archived.encode();
    write_bytes("A/COINMSTR.NDX", std::string(b.begin(), b.end()));
    std::string copy;
    for (const auto& r : numbered_coins(4, 1916)) copy += bytes_of(r);
    write_bytes("A/000050A1.NDX", copy);
}

bool killed_at_call(data::FileSystem& real, long n,
                    const std::function<void(data::FileSystem&)>& body) {
    std::fflush(nullptr);  // nothing buffered is written twice, by parent and child
    // The child leaves by _exit, so it never returns into the test run or its exit handlers.
    const pid_t pid = ::fork();
    if (pid == 0) {
        KillingFileSystem killer(real, n);
        try {
            body(killer);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit means that call n was not reached, which tells the caller to stop. Code 2 marks an
    // escaped exception.
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return false;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return true;
}

}  // namespace quarvel::testing

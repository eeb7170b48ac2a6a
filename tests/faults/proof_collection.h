// What the whole-collection proofs (the fault sweep, the power cuts, the kills) share: one
// small collection that every writing function has something to do in, and a file system
// that dies at a chosen call.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "data/records.h"
#include "support/faulty_file_system.h"
#include "support/harness.h"

namespace quarvel::testing {

// The record as it stands in a coin file.
std::string bytes_of(const data::CoinRecord& r);

class ProofCollectionTest : public SessionTest {
  protected:
    // Empties the folder and writes three coin files (12, 5 and 3 records) with their
    // descriptions, and drive A holding one archived file of 4 records.
    void write_proof_collection();
};

// Kills its own process at the Nth call of any kind, as kill -9 would.
class KillingFileSystem : public data::FaultyFileSystem {
  public:
    KillingFileSystem(data::FileSystem& inner, long kill_at)
        : FaultyFileSystem(inner), kill_at_(kill_at) {}

  protected:
    void tick() override {
        if (++calls_ == kill_at_) ::kill(::getpid(), SIGKILL);
    }

  private:
    long calls_ = 0;
    long kill_at_;
};

// Runs `body` in a child process over a KillingFileSystem on `real` set for call `n`. True
// when the child was killed there; false when it came to its end first, which must be a clean
// end (anything `body` lets escape fails the test).
bool killed_at_call(data::FileSystem& real, long n,
                    const std::function<void(data::FileSystem&)>& body);

}  // namespace quarvel::testing

// Runs one function again and again with the Nth file-system call failing, N = 1, 2, ...,
// until a run no longer reaches the Nth call, so every call the function makes fails once.
#pragma once

#include <cerrno>
#include <functional>

#include "support/harness.h"

namespace quarvel::testing {

class FaultSweepTest : public SessionTest {
  protected:
    // `setup` writes the fixture files, `script` queues the keys of a whole run; `check`
    // judges the disk after the run that failed call `n` and ended in error `number`.
    // Returns how many runs were failed.
    int sweep(const shell::MenuFunction& fn, const std::function<void()>& setup,
              const std::function<void()>& script,
              const std::function<void(long n, int number)>& check) {
        for (long n = 1;; ++n) {
            s.close_all();
            fs.disarm();
            setup();
            open_master();
            keys = console::ScriptedBackend{};
            keys.watch(&con.screen());
            script();
            keys.line("");  // the error trap's PRESS ENTER
            fs.reset_count();
            fs.fail_call(n, ENOSPC);
            const int number = run_trapped(fn);
            if (fs.calls() < n) {
                EXPECT_EQ(number, 0);
                return static_cast<int>(n - 1);
            }
            check(n, number);
        }
    }
};

}  // namespace quarvel::testing

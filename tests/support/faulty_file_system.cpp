// The fault-injecting file system: counts calls and fails the chosen one.
#include "support/faulty_file_system.h"

#include "data/failure.h"

namespace quarvel::data {

void FaultyFileSystem::tick() {
    ++calls_;
    if (calls_ == fail_at_) {
        fired_ = true;
        fail_with_errno(errno_);
    }
}

}  // namespace quarvel::data

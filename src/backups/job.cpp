// The engines' error, built as the command line's errors are, so a message reads the same
// whichever front end shows it.
#include "backups/job.h"

namespace quarvel::backups {

Error::Error(Kind kind_, std::string message_)
    : data::Error(0, 0, {}, std::move(message_)), kind(kind_) {}

Error::Error(Kind kind_, const data::Error& failure, std::string path_)
    : data::Error(failure.number, failure.errno_value, std::move(path_), failure.message),
      kind(kind_) {}

void failed(const std::string& path, const data::Error& f) {
    throw Error{Kind::io, f, path};
}

}  // namespace quarvel::backups

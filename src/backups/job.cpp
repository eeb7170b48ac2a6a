// The engines' error, built as the command line's errors are, so a message reads the same
// whichever front end shows it.
#include "backups/job.h"

#include "data/exit_status.h"

namespace quarvel::backups {
namespace {

int exit_status_of(Kind kind) {
    switch (kind) {
        case Kind::damaged:
            return data::status::data_error;
        case Kind::taken:
            return data::status::cant_create;
        case Kind::absent:
            return data::status::failed;
        case Kind::io:
            break;
    }
    return 0;
}

}  // namespace

Error::Error(Kind kind_, std::string message_)
    : data::Error(0, 0, {}, std::move(message_)), kind(kind_) {
    exit_status = exit_status_of(kind);
}

Error::Error(Kind kind_, const data::Error& failure, std::string path_)
    : data::Error(failure.number, failure.errno_value, std::move(path_), failure.message),
      kind(kind_) {
    exit_status = exit_status_of(kind);
}

void failed(const std::string& path, const data::Error& f) {
    throw Error{Kind::io, f, path};
}

}  // namespace quarvel::backups

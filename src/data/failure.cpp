// errno to the program's error numbers.
#include "data/failure.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "rules/escaped_name.h"

namespace quarvel::data {

// Carries a failure from the errno or program number that names it to the one line a person reads.
// fail_with_errno picks the number from the table and throws with the errno kept; describe() later
// joins the escaped path to what reason() finds. what() goes through describe() too, so both show
// the same text.
Error::Error(int number_, int errno_value_, std::string path_, std::string message_)
    : number(number_),
      errno_value(errno_value_),
      path(std::move(path_)),
      message(std::move(message_)) {}

Error refusal(int exit_status, std::string message) {
    Error e(0, 0, {}, std::move(message));
    e.exit_status = exit_status;
    return e;
}

const char* Error::what() const noexcept {
    try {
        // The text is built anew at each call, so a path changed after the throw, as
        // create_collection does, is shown. It is kept in the object because the returned pointer
        // must outlive this call; the next call of what() may invalidate it.
        shown_ = describe(*this);
        return shown_.c_str();
    } catch (...) {
        // Building the text can throw, and an exception leaving a noexcept function would end the
        // program. A literal needs no allocation.
        return "out of memory while describing a failure";
    }
}

int error_number_for_errno(int e) {
    switch (e) {
        case ENOENT:
            return error::file_not_found;
        // A used-up quota and a file past the size limit count as a full disk, like ENOSPC.
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return error::disk_full;
        case EACCES:
        case EPERM:
        case EROFS:
            return error::permission_denied;
        case EIO:
            return error::device_io;
        case ENOTDIR:
            return error::path_not_found;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
            return error::bad_file_name;
        case EMFILE:
        case ENFILE:
            return error::too_many_files;
        case EEXIST:
        case ENOTEMPTY:
            return error::file_exists;
        case EXDEV:
            return error::rename_across_disks;
        case ENOMEM:
            return error::out_of_memory;
        case EBADF:
            return error::bad_file_number;
        case ENXIO:
        case ENODEV:
            return error::device_unavailable;
        case ETIMEDOUT:
            return error::device_timeout;
        case EPIPE:
            return error::device_fault;
        case ENOMEDIUM:
            return error::disk_not_ready;
        // Every errno not listed ends here: ELOOP, for one, gives 75, the number
        // require_usable_drive_folder uses for a refused link.
        default:
            return error::path_access;
    }
}

void fail_with_errno(int e, std::string path) {
    throw Error{error_number_for_errno(e), e, std::move(path)};
}

std::string describe(const Error& e) {
    if (e.path.empty()) return reason(e);
    // A name may hold control bytes: they are shown escaped, never sent to the terminal.
    return rules::escaped_text(e.path) + ": " + reason(e);
}

// The first source that has something to say wins: message, then errno, then number. A Failure
// with 76 and ENOTDIR therefore shows the system's text, and the words for 76 below appear only
// when errno_value is 0.
std::string reason(const Error& f) {
    if (!f.message.empty()) return f.message;
    if (f.errno_value != 0) return std::strerror(f.errno_value);
    switch (f.number) {
        case error::overflow:
            return "a number does not fit its field";
        case error::out_of_memory:
            return "out of memory";
        case error::subscript_out_of_range:
            return "a count or a position is past what the file holds";
        case error::out_of_string_space:
            return "a text is too long";
        case error::device_fault:
            return "the device reported a fault";
        case error::bad_file_number:
            return "the file is not open";
        case error::file_not_found:
            return "no such file";
        case error::bad_record_number:
            return "a record number that cannot be";
        case error::bad_file_name:
            return "not a plain coin-file name";
        case error::permission_denied:
            return "the file or its folder can only be read";
        case error::disk_not_ready:
            return "the folder that stands for the drive is missing";
        case error::path_access:
            return "a link, or not a regular file";
        case error::disk_full:
            return "the disk is full";
        case error::device_io:
            return "an input/output error";
        case error::file_exists:
            return "it already exists";
        case error::path_not_found:
            return "a folder on the way is not a folder";
        case 0:
            return "failed";
        // Numbers without words of their own show as digits: the error 5 that NewFileNames::next
        // throws without an errno reads "error 5".
        default:
            return "error " + std::to_string(f.number);
    }
}

std::string ended_by_failure(const Error& e) {
    return "quarvel: ended by a failure: " + rules::escaped_controls(describe(e)) + " (error " +
           std::to_string(e.number) + ")";
}

}  // namespace quarvel::data

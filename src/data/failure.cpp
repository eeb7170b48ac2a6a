// errno to the program's error numbers.
#include "data/failure.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace quarvel::data {

int error_number_for_errno(int e) {
    switch (e) {
        case ENOENT:
            return error::file_not_found;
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
        default:
            return error::path_access;
    }
}

void fail_with_errno(int e, std::string path) {
    throw Failure{error_number_for_errno(e), e, std::move(path)};
}

std::string describe(const Failure& f) {
    std::string out;
    if (!f.path.empty()) out = f.path + ": ";
    if (f.errno_value != 0) out += std::string(std::strerror(f.errno_value)) + " ";
    return out + "(error " + std::to_string(f.number) + ")";
}

std::string reason(const Failure& f) {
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
        default:
            return "error " + std::to_string(f.number);
    }
}

}  // namespace quarvel::data

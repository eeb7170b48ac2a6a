// The program's failure numbers and the one table that turns an errno into one.
#pragma once

#include <string>

namespace quarvel::data {

// Every failure after start-up, carrying the error number the error trap shows. Where the
// system gave a reason, the errno and the file or folder it concerned come along, so a
// failure that ends the program can say what went wrong and where.
struct Failure {
    int number;
    int errno_value = 0;
    std::string path = {};
};

namespace error {
constexpr int illegal_function_call = 5;
constexpr int overflow = 6;
constexpr int out_of_memory = 7;
constexpr int subscript_out_of_range = 9;
constexpr int out_of_string_space = 14;
constexpr int device_timeout = 24;
constexpr int device_fault = 25;
constexpr int bad_file_number = 52;
constexpr int file_not_found = 53;
constexpr int device_io = 57;
constexpr int file_exists = 58;
constexpr int disk_full = 61;
constexpr int bad_record_number = 63;
constexpr int bad_file_name = 64;
constexpr int too_many_files = 67;
constexpr int device_unavailable = 68;
constexpr int permission_denied = 70;
constexpr int disk_not_ready = 71;
constexpr int rename_across_disks = 74;
constexpr int path_access = 75;
constexpr int path_not_found = 76;
}  // namespace error

// The same kind of failure always gives the same number.
int error_number_for_errno(int errno_value);
[[noreturn]] void fail_with_errno(int errno_value, std::string path = {});
// "PATH: reason (error N)", or what of it is known; for messages that end the program.
std::string describe(const Failure& f);
// Why it failed, in words: the system's reason when there is an errno, else what the
// program's number means.
std::string reason(const Failure& f);

}  // namespace quarvel::data

// The program's one error type, its failure numbers and the one table that turns an errno
// into one.
#pragma once

#include <exception>
#include <string>

namespace quarvel::data {

// What every error of the program carries: its error number (the one the error trap shows; 0
// when none fits), the errno when the system gave the reason, the path the user gave (never
// a scratch name standing in for it), and the reason in the program's own words where
// neither the system nor the number says it. describe() is the one way it is shown.
//
// Every error the program throws is one, with two exceptions from the console, which knows
// nothing of this layer: console::DeviceFailure, which the main menu turns into an Error for
// the error trap, and console::Interrupted, the end by a signal. The one control exception,
// shell::BackToMenu, is not a failure but the way a screen returns to the main menu.
struct Error : std::exception {
    int number = 0;
    int errno_value = 0;
    std::string path;
    std::string message;
    // The exit status a command ends with for it, where the failure decides it (a refused
    // output 73, a damaged input 65); 0 leaves it to the front end (74 on the command line).
    int exit_status = 0;

    explicit Error(int number = 0, int errno_value = 0, std::string path = {},
                   std::string message = {});
    const char* what() const noexcept override;

  private:
    mutable std::string shown_;
};

// How an engine below the front ends ends a command with `exit_status`, in its own words and
// naming no file: what the command line's CommandError is.
Error refusal(int exit_status, std::string message);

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
// "PATH: REASON", or the reason alone when no path is known.
std::string describe(const Error& e);
// Why it failed, in words: the program's own message when it has one, else the system's
// reason when there is an errno, else what the program's number means.
std::string reason(const Error& e);
// The terminal program's last line when a failure ends it (the error trap could not go on):
// "quarvel: ended by a failure: PATH: REASON (error N)".
std::string ended_by_failure(const Error& e);

}  // namespace quarvel::data

// How the program ends, as a script sees it: the sysexits numbers where one fits. The command
// line and the terminal program end with the same ones.
#pragma once

namespace quarvel::data::status {

constexpr int ok = 0;
constexpr int failed = 1;        // the command ran and found something wrong
constexpr int usage = 2;         // a bad command line
constexpr int data_error = 65;   // bad input data (EX_DATAERR)
constexpr int cant_create = 73;  // an output that would replace something (EX_CANTCREAT)
constexpr int io_error = 74;     // a file or folder that cannot be read or written (EX_IOERR)
constexpr int in_use = 75;       // the collection folder is in use (EX_TEMPFAIL)

}  // namespace quarvel::data::status

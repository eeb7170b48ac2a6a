// Writes a large collection for benchmarks, and optionally its coin records as CSV rows
// (file, quantity, value, cost) for loading into other tools to compare with.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/large_collection.h"

// Checks its arguments, has the support library write the collection into DIR, and then, if asked,
// makes a second pass that asks for each record again by file and record index. Exit status 2
// means bad arguments and 1 a failure on the CSV file.
int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fputs("usage: make_large_collection DIR FILES RECORDS [--csv FILE]\n", stderr);
        return 2;
    }
    const int files = std::atoi(argv[2]);
    const int records = std::atoi(argv[3]);
    if (files < 1 || files > 32767 || records < 0 || records > 1000) {
        std::fputs("FILES must be 1 to 32767 and RECORDS 0 to 1000\n", stderr);
        return 2;
    }
    quarvel::testing::write_large_collection(argv[1], files, records);
    if (argc == 6) {
        if (std::string(argv[4]) != "--csv") {
            std::fputs("usage: make_large_collection DIR FILES RECORDS [--csv FILE]\n", stderr);
            return 2;
        }
        std::FILE* out = std::fopen(argv[5], "w");
        if (out == nullptr) {
            std::perror(argv[5]);
            return 1;
        }
        for (int f = 0; f < files; ++f) {
            for (int r = 0; r < records; ++r) {
                auto c = quarvel::testing::large_collection_record(f, r);
                // Indexes start at 0 but the CSV numbers files from 1. Nine significant digits are
                // enough to read a float back exactly.
                std::fprintf(out, "%d,%d,%.9g,%.9g\n", f + 1, c.quantity,
                             static_cast<double>(c.value), static_cast<double>(c.cost));
            }
        }
        // Buffered rows may reach the disk only here, so a full disk can first show up as a failed
        // close.
        if (std::fclose(out) != 0) {
            std::perror(argv[5]);
            return 1;
        }
    }
    return 0;
}

// The master file as both front ends' whole-collection commands read it: every description
// it holds, or a message that says the folder holds no collection and what to do.
#pragma once

#include <string>
#include <vector>

#include "data/failure.h"
#include "data/file_system.h"
#include "data/records.h"

namespace quarvel::collection {

// A folder without a master file; the message says whether COINMSTR.BAK can stand in.
struct NoCollection : data::Error {
    explicit NoCollection(std::string why) : data::Error(0, 0, {}, std::move(why)) {}
};

// The counted descriptions of the master file in `folder` ("" for the current one), in
// order. Throws NoCollection when there is no master file, data::Error when it cannot be
// read.
std::vector<data::FileDescription> read_master(data::FileSystem& fs, const std::string& folder);

}  // namespace quarvel::collection

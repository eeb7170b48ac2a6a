// The file table and master-file access of a run.
#include "shell/session.h"

#include "data/failure.h"
#include "data/replace_file.h"

namespace quarvel::shell {

data::RecordFile& Session::file(Slot slot) {
    auto& f = files.at(static_cast<std::size_t>(slot));
    if (!f) throw data::Error{data::error::bad_file_number};
    return *f;
}

data::RecordFile& Session::open_file(Slot slot, const std::string& path,
                                     std::size_t record_length) {
    auto& f = files.at(static_cast<std::size_t>(slot));
    // The old file goes before the new one is opened, so a constructor that throws leaves the
    // place empty.
    f.reset();
    f = std::make_unique<data::RecordFile>(fs, path, record_length);
    return *f;
}

data::RecordFile& Session::open_coin_file(Slot slot, const data::FixedText<8>& name) {
    std::string plain = name.trimmed();
    data::require_plain_name(plain);
    return open_file(slot, data::path_in("", plain), data::coin_record_size);
}

void Session::close_all() {
    for (auto& f : files) f.reset();
}

void Session::open_master() {
    open_file(Slot::master, data::master_file_name, data::description_size);
}

void Session::remove_description(int n) {
    // The bytes must be taken before the close below, because master() throws once place 1 is
    // empty.
    std::vector<std::uint8_t> bytes = data::read_whole(master());
    data::remove_description_bytes(bytes, master_count, n);
    close(Slot::master);
    data::replace_file(fs, data::master_file_name, data::master_scratch_name, bytes,
                       [&] { --master_count; });
    open_master();
}

bool Session::is_named(const std::string& name) {
    // Only the stored name is trimmed, so a `name` passed with trailing blanks never matches.
    for (const data::FileDescription& d : data::read_descriptions(master(), master_count)) {
        if (d.file_name.trimmed() == name) return true;
    }
    return false;
}

}  // namespace quarvel::shell

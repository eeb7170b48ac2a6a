// Scratch files named COINIMP.n: longer than a file-name field holds, so never a coin file.
#include "cli/replace.h"

#include "data/failure.h"
#include "data/record_file.h"

namespace quarvel::cli {
namespace {

std::string scratch_name(std::size_t i) {
    return "COINIMP." + std::to_string(i + 1);
}

void write_scratch(const Job& ctx, const std::string& path,
                   const std::vector<std::uint8_t>& bytes) {
    data::RecordFile f(ctx.fs, path, 1);
    f.truncate_records(0);  // a scratch left by an earlier crash
    if (!bytes.empty()) f.write(1, bytes);
    f.flush();
}

void remove_quietly(const Job& ctx, const std::string& path) {
    try {
        if (ctx.fs.exists(path)) ctx.fs.remove(path);
    } catch (const data::Failure&) {
        // Best effort: the first failure is the one to report.
    }
}

}  // namespace

void replace_files(const Job& ctx, const std::vector<FileWrite>& writes) {
    std::vector<std::string> scratches;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        scratches.push_back(data::path_in(ctx.data_dir, scratch_name(i)));
    }
    std::size_t renamed = 0;
    try {
        for (std::size_t i = 0; i < writes.size(); ++i)
            write_scratch(ctx, scratches[i], writes[i].bytes);
        for (; renamed < writes.size(); ++renamed) {
            ctx.fs.rename(scratches[renamed], data::path_in(ctx.data_dir, writes[renamed].name));
        }
    } catch (const data::Failure&) {
        for (const std::string& s : scratches) remove_quietly(ctx, s);
        // Until the master file is renamed nothing counts the new records, but the files
        // already renamed are put back as they were, so a failure leaves no trace.
        for (std::size_t i = 0; i < renamed; ++i) {
            const std::string target = data::path_in(ctx.data_dir, writes[i].name);
            try {
                if (writes[i].existed) {
                    write_scratch(ctx, scratches[i], writes[i].old_bytes);
                    ctx.fs.rename(scratches[i], target);
                } else {
                    ctx.fs.remove(target);
                }
            } catch (const data::Failure&) {
                remove_quietly(ctx, scratches[i]);
            }
        }
        throw;
    }
}

}  // namespace quarvel::cli

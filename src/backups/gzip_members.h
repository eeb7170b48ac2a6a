// A byte stream compressed on every core as independent gzip members, one after another: a
// valid gzip file, which gzip, tar and the tar.gz library read as the stream it holds.
// Deflate is most of a backup's time, and one member per chunk lets every core take a part.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quarvel::backups {

struct ZlibLibrary;

// The uncompressed bytes of one member. Past the deflate window (32 kB) a member boundary
// costs the ratio almost nothing, and 40 MB still gives every core several members.
inline constexpr std::size_t member_size = 512 << 10;

// Level 4 compresses the fixed-length records within a fifth of level 6's size, in a third of
// its time (bench/backup_bench.cpp).
inline constexpr int member_level = 4;

class GzipMembers {
  public:
    // Each member, in stream order, goes to `out` on the thread that calls write() and
    // finish(), never on a worker: the file-system seam sees every call, in one order.
    using Output = std::function<void(const unsigned char* bytes, std::size_t n)>;

    // `workers` 0 takes one per core, at most 16.
    explicit GzipMembers(Output out, int level = member_level, unsigned workers = 0);
    // Stops the workers; what was not yet written is dropped.
    ~GzipMembers();
    GzipMembers(const GzipMembers&) = delete;
    GzipMembers& operator=(const GzipMembers&) = delete;

    // Throws what `out` throws, and std::bad_alloc when the compressor lacks memory.
    void write(const void* bytes, std::size_t n);
    // The last member and every member still being compressed, in order. An empty stream
    // still makes one (empty) member, so the file is gzip.
    void finish();

  private:
    struct Chunk;
    struct Deflater;
    void submit();
    void put_oldest();
    void work();
    void put_here(Chunk& c);
    std::unique_ptr<Chunk> fresh_chunk();

    const ZlibLibrary& zlib_;
    Output out_;
    int level_;
    unsigned max_workers_;
    std::size_t window_;  // chunks held at once: compressing, waiting or done
    bool any_written_ = false;

    std::unique_ptr<Chunk> filling_;
    std::deque<std::unique_ptr<Chunk>> in_order_;  // submitted, oldest first
    std::vector<std::unique_ptr<Chunk>> spare_;
    std::unique_ptr<Deflater> here_;  // for a stream too short to need a worker

    std::mutex mutex_;
    std::condition_variable work_ready_, chunk_done_;
    std::deque<Chunk*> waiting_;  // for a worker
    unsigned idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace quarvel::backups

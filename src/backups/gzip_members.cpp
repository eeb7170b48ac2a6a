// Workers only compress memory into memory; every member reaches the output on the calling
// thread, oldest first, and no more than a window of chunks is ever held, so a collection of
// any size is written in bounded memory.
#include "backups/gzip_members.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "backups/archive_library.h"

namespace quarvel::backups {

struct GzipMembers::Chunk {
    std::unique_ptr<unsigned char[]> in =
        std::make_unique_for_overwrite<unsigned char[]>(member_size);
    std::size_t used = 0;
    std::unique_ptr<unsigned char[]> out;
    std::size_t out_capacity = 0, out_size = 0;
    bool done = false, failed = false;  // under the mutex once submitted
};

// One deflate state, kept from member to member by the thread that owns it.
struct GzipMembers::Deflater {
    const ZlibLibrary& z;
    int level;
    z_stream s{};
    bool ready = false;

    Deflater(const ZlibLibrary& library, int at_level) : z(library), level(at_level) {}
    ~Deflater() {
        if (ready) z.deflate_end(&s);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // One whole gzip member of c's bytes; false when memory ran out.
    bool compress(Chunk& c) noexcept {
        if (!ready) {
            // 15 + 16: the largest window, with a gzip header and trailer of its own.
            if (z.deflate_init2(&s, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                                static_cast<int>(sizeof(z_stream))) != Z_OK)
                return false;
            ready = true;
        } else if (z.deflate_reset(&s) != Z_OK) {
            return false;
        }
        const std::size_t bound = z.deflate_bound(&s, static_cast<uLong>(c.used));
        if (c.out_capacity < bound) {
            c.out.reset(new (std::nothrow) unsigned char[bound]);
            c.out_capacity = c.out ? bound : 0;
            if (!c.out) return false;
        }
        s.next_in = c.in.get();
        s.avail_in = static_cast<uInt>(c.used);
        s.next_out = c.out.get();
        s.avail_out = static_cast<uInt>(bound);
        // The bound holds the whole member, so one call ends it.
        if (z.deflate(&s, Z_FINISH) != Z_STREAM_END) return false;
        c.out_size = bound - s.avail_out;
        return true;
    }
};

GzipMembers::GzipMembers(Output out, int level, unsigned workers)
    : zlib_(zlib_library()), out_(std::move(out)), level_(level) {
    max_workers_ =
        workers != 0 ? workers : std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    // Two a worker: one being compressed while the one it finished waits for its turn.
    window_ = 2 * static_cast<std::size_t>(max_workers_);
}

GzipMembers::~GzipMembers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& t : threads_) t.join();
}

std::unique_ptr<GzipMembers::Chunk> GzipMembers::fresh_chunk() {
    if (spare_.empty()) return std::make_unique<Chunk>();
    std::unique_ptr<Chunk> c = std::move(spare_.back());
    spare_.pop_back();
    c->used = 0;
    c->done = c->failed = false;
    return c;
}

void GzipMembers::write(const void* bytes, std::size_t n) {
    const auto* from = static_cast<const unsigned char*>(bytes);
    while (n != 0) {
        if (!filling_) filling_ = fresh_chunk();
        const std::size_t take = std::min(n, member_size - filling_->used);
        std::memcpy(filling_->in.get() + filling_->used, from, take);
        filling_->used += take;
        from += take;
        n -= take;
        if (filling_->used == member_size) submit();
    }
}

void GzipMembers::submit() {
    Chunk* c = filling_.get();
    in_order_.push_back(std::move(filling_));
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(c);
        start = idle_ < waiting_.size() && threads_.size() < max_workers_;
    }
    work_ready_.notify_one();
    if (start) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No thread to be had: with none at all, this thread compresses.
        }
    }
    if (threads_.empty()) {
        {
            std::lock_guard lock(mutex_);
            waiting_.clear();
        }
        put_here(*c);
        spare_.push_back(std::move(in_order_.back()));
        in_order_.pop_back();
        return;
    }
    while (in_order_.size() > window_) put_oldest();
}

void GzipMembers::work() {
    Deflater d(zlib_, level_);
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        work_ready_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        --idle_;
        if (stopping_) return;
        Chunk* c = waiting_.front();
        waiting_.pop_front();
        lock.unlock();
        const bool ok = d.compress(*c);
        lock.lock();
        c->done = true;
        c->failed = !ok;
        chunk_done_.notify_all();
    }
}

void GzipMembers::put_oldest() {
    Chunk& c = *in_order_.front();
    {
        std::unique_lock lock(mutex_);
        chunk_done_.wait(lock, [&] { return c.done; });
    }
    if (c.failed) throw std::bad_alloc();
    out_(c.out.get(), c.out_size);
    any_written_ = true;
    spare_.push_back(std::move(in_order_.front()));
    in_order_.pop_front();
}

void GzipMembers::put_here(Chunk& c) {
    if (!here_) here_ = std::make_unique<Deflater>(zlib_, level_);
    if (!here_->compress(c)) throw std::bad_alloc();
    out_(c.out.get(), c.out_size);
    any_written_ = true;
}

void GzipMembers::finish() {
    if (in_order_.empty() && threads_.empty()) {
        // All of it in one member, or none yet: no worker is worth starting.
        if (filling_ && filling_->used != 0) {
            put_here(*filling_);
        } else if (!any_written_) {
            if (!filling_) filling_ = fresh_chunk();
            put_here(*filling_);
        }
        filling_.reset();
        return;
    }
    if (filling_ && filling_->used != 0) submit();
    filling_.reset();
    while (!in_order_.empty()) put_oldest();
}

}  // namespace quarvel::backups

// A queue of audio blocks between the capture thread and the encoder feeder. Pushing never
// waits: past its byte limit the queue refuses the block, so the caller can stop cleanly
// instead of dropping audio in the middle of a recording.
#pragma once

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace recording {

class BlockQueue {
public:
    explicit BlockQueue(size_t limitBytes) : limit_(limitBytes) {}

    // False when the block would take the queue past its limit, or it is closed.
    bool push(QByteArray block) {
        {
            std::lock_guard lock(mu_);
            if (closed_ || bytes_ + size_t(block.size()) > limit_)
                return false;
            bytes_ += size_t(block.size());
            if (bytes_ > highWater_)
                highWater_ = bytes_;
            blocks_.push_back(std::move(block));
        }
        cv_.notify_one();
        return true;
    }
    // Waits for a block; false once the queue is closed and empty.
    bool pop(QByteArray* block) {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] { return closed_ || !blocks_.empty(); });
        if (blocks_.empty())
            return false;
        *block = std::move(blocks_.front());
        blocks_.pop_front();
        bytes_ -= size_t(block->size());
        return true;
    }
    // No more pushes; pop drains what is left.
    void close() {
        {
            std::lock_guard lock(mu_);
            closed_ = true;
        }
        cv_.notify_all();
    }
    size_t highWater() const {
        std::lock_guard lock(mu_);
        return highWater_;
    }

private:
    const size_t limit_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::deque<QByteArray> blocks_;
    size_t bytes_ = 0;
    size_t highWater_ = 0;
    bool closed_ = false;
};

} // namespace recording

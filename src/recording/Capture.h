// Capturing a loopback source on a thread of its own. Each block of 16-bit samples goes to
// the consumer on that thread; the consumer must not block.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace recording {

class Capture {
public:
    // Returns false to end capturing (the consumer could not take the block).
    using Consumer = std::function<bool(const int16_t* samples, size_t frames)>;

    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Connects to the source in the given format; the server converts the source's own
    // channels to `channels`. False with a message when the server refuses.
    bool open(const QString& source, int rate, int channels, QString* error);
    void start(Consumer consumer);
    // Ends the thread and closes the connection; safe to call at any time.
    void stop();

    bool running() const { return running_; }
    // True when capturing ended by itself (server gone or the consumer refused a block).
    bool endedByItself() const { return endedByItself_; }
    // The highest sample magnitude since the last call, 0.0 to 1.0.
    double takePeak() { return peak_.exchange(0) / 32768.0; }
    int rate() const { return rate_; }
    int channels() const { return channels_; }

private:
    void run(Consumer consumer);

    struct Connection;
    std::unique_ptr<Connection> conn_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> endedByItself_{false};
    std::atomic<int> peak_{0};
    int rate_ = 0;
    int channels_ = 0;
};

} // namespace recording

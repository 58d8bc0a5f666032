// Shared pieces of the batch commands that start ffmpeg: the input arguments, a blocking run
// that is safe on any thread, the hidden name a result is written under until it is complete,
// and running up to N titles at once while results arrive in playlist order.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <optional>

// The arguments that name one input file for ffmpeg.
QStringList ffmpegInput(const QString& path);

struct ToolRun {
    bool started = false;
    int exitCode = -1; // -1 when it did not start or crashed
    QByteArray output; // standard output and error together
    bool ok() const { return started && exitCode == 0; }
};

// Runs a program to its end without touching any event loop, so worker threads can use it.
ToolRun runTool(const QString& program, const QStringList& args);

// A hidden name beside target with target's extension (ffmpeg picks the format by it).
QString partPathBeside(const QString& target);
// Gives the finished part file the target's name in one step; false (part removed) when the
// part is missing or empty or cannot be renamed.
bool finishPart(const QString& part, const QString& target);

// How many titles a batch works on at once: the "parallelJobs" setting, or the number of
// cores when it is not set; from 1 to 64.
int parallelJobs();

// Lets pending window events run; nothing without an application object.
inline void keepEventsAlive() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Works on up to `jobs` titles at once on worker threads. The caller's thread prepares the
// titles in order and receives every result in that same order through deliver, so rows are
// unticked and reported in playlist order whatever finishes first. While it waits, the event
// loop runs: the window stays live and Stop can be pressed.
template <typename R> class OrderedJobs {
public:
    OrderedJobs(int jobs, std::function<void(R&)> deliver)
        : jobs_(jobs < 1 ? 1 : jobs), deliver_(std::move(deliver)) {}
    ~OrderedJobs() { waitAll(); }
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    // Waits until fewer than `jobs` titles run, delivering what is finished. With one job this
    // makes every title end before the next one is prepared.
    void waitForSlot() {
        deliverReady();
        while (running() >= jobs_) {
            waitABit();
            deliverReady();
        }
    }
    void start(std::function<R()> work) {
        queue_.push_back({std::async(std::launch::async, std::move(work)), std::nullopt});
    }
    // A result that needed no work, delivered in its place in the order.
    void add(R result) { queue_.push_back({{}, std::move(result)}); }
    void waitAll() {
        deliverReady();
        while (!queue_.empty()) {
            waitABit();
            deliverReady();
        }
    }

private:
    struct Entry {
        std::future<R> future;
        std::optional<R> ready;
    };
    static bool isDone(const Entry& e) {
        return e.ready || e.future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    int running() const {
        int n = 0;
        for (const Entry& e : queue_)
            n += isDone(e) ? 0 : 1;
        return n;
    }
    void deliverReady() {
        while (!queue_.empty() && isDone(queue_.front())) {
            Entry e = std::move(queue_.front());
            queue_.pop_front();
            R r = e.ready ? std::move(*e.ready) : e.future.get();
            deliver_(r);
        }
    }
    void waitABit() {
        for (Entry& e : queue_) {
            if (!isDone(e)) {
                e.future.wait_for(std::chrono::milliseconds(15));
                break;
            }
        }
        keepEventsAlive();
    }

    int jobs_;
    std::function<void(R&)> deliver_;
    std::deque<Entry> queue_;
};

// Runs work on a worker thread and waits with the event loop running.
template <typename R> R runInBackground(std::function<R()> work) {
    std::optional<R> out;
    {
        OrderedJobs<R> one(1, [&out](R& r) { out = std::move(r); });
        one.start(std::move(work));
        one.waitAll();
    }
    return std::move(*out);
}

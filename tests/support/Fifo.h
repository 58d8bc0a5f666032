// FIFOs for tests of readers that must refuse them: making one, and running a reader on a
// thread with a time limit. A reader stuck on the FIFO is set free by opening and closing
// its other end, so a hang fails the test instead of blocking the suite.
#pragma once

#include <QFile>
#include <QString>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

inline bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// True when fn returned within ms while path is a FIFO nobody writes to.
inline bool returnsWithin(int ms, const QString& fifo, const std::function<void()>& fn) {
    std::packaged_task<void()> task(fn);
    std::future<void> done = task.get_future();
    std::thread t(std::move(task));
    const bool inTime = done.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    t.join();
    return inTime;
}

} // namespace testsupport

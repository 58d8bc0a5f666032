// A 1 KiB read/write buffer in front of a device, so that parsing metadata block by block
// does not go to the file for every few bytes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

class TBufferedStream {
public:
    static constexpr qint64 kBufferSize = 1024;

    explicit TBufferedStream(QIODevice& dev);
    ~TBufferedStream();
    TBufferedStream(const TBufferedStream&) = delete;
    TBufferedStream& operator=(const TBufferedStream&) = delete;

    qint64 Read(char* data, qint64 n);
    // Like Read, but zero-fills what lies beyond the end of the stream.
    qint64 Read2(char* data, qint64 n);
    qint64 Write(const char* data, qint64 n);
    bool Seek(qint64 pos);
    qint64 Position() const { return pos_; }
    qint64 Size() const;
    bool Flush();
    QIODevice& device() { return dev_; }

private:
    bool fill();

    QIODevice& dev_;
    QByteArray buf_;
    qint64 bufStart_ = 0; // device offset of buf_[0]
    qint64 pos_ = 0;      // logical position
    bool dirty_ = false;  // buf_ holds pending writes
};

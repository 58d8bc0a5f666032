// The 44-byte header of a 16-bit PCM WAV file, the one form every writer here uses.
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstring>

// dataBytes 0xFFFFFFFF means "up to the end of the stream", as readers take it on a pipe.
inline QByteArray pcm16WavHeader(int rate, int channels, quint32 dataBytes) {
    QByteArray h(44, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, h.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, h.data() + at); };
    std::memcpy(h.data(), "RIFF", 4);
    put32(4, dataBytes == 0xFFFFFFFFu ? dataBytes : dataBytes + 36);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, quint16(channels));
    put32(24, quint32(rate));
    put32(28, quint32(rate * channels * 2));
    put16(32, quint16(channels * 2));
    put16(34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put32(40, dataBytes);
    return h;
}

/*
 * Converts text to and from Windows-1252, with the five undefined bytes mapped to C1 controls so
 * every byte survives a round trip. The legacy pair picks an encoding. Encoding uses Windows-1252
 * when every character fits and UTF-8 otherwise. Decoding reads pure ASCII as Latin-1, then valid
 * UTF-8 as UTF-8, and anything else as Windows-1252.
 */
#include "base/TextCodec.h"

#include <QStringDecoder>

namespace textcodec {
namespace {

// Code points of the bytes 0x80..0x9F; 0 marks the five bytes Windows-1252 leaves undefined,
// which we map to the C1 control of the same value so that no byte is lost on a round trip.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

bool toWindows1252(const QString& text, QByteArray* out) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        // These ranges map to the byte of the same value.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes.append(char(c));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32; ++i) {
            // A zero entry matches only the code point 0x80+i, so U+0081 becomes byte 0x81.
            if ((kHigh[i] != 0 && kHigh[i] == c) || (kHigh[i] == 0 && c == 0x80 + i)) {
                found = i;
                break;
            }
        }
        // Any character with no byte fails the whole text, and out stays unchanged.
        if (found < 0)
            return false;
        bytes.append(char(0x80 + found));
    }
    if (out)
        *out = bytes;
    return true;
}

QString fromWindows1252(const QByteArray& bytes) {
    QString s;
    s.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F)
            s.append(QChar(kHigh[b - 0x80] ? kHigh[b - 0x80] : char16_t(b)));
        else
            s.append(QChar(char16_t(b)));
    }
    return s;
}

bool isValidUtf8(const QByteArray& bytes) {
    // Stateless decoding with hasError checked after the whole buffer means any malformed or
    // truncated sequence counts as invalid.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(dec(bytes));
    return !dec.hasError();
}

QByteArray encodeLegacy(const QString& text) {
    QByteArray out;
    if (toWindows1252(text, &out))
        return out;
    // Used when some character, such as one outside the table, has no Windows-1252 byte.
    return text.toUtf8();
}

QString decodeLegacy(const QByteArray& bytes) {
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Pure ASCII reads the same in every candidate encoding.
    if (ascii)
        return QString::fromLatin1(bytes);
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    // Windows-1252 decoding accepts every byte, so this last fallback never fails.
    return fromWindows1252(bytes);
}

} // namespace textcodec

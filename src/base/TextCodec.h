// The single-byte text rule for files that other Windows-era programs also read
// (settings, playlists): Windows-1252 when every character fits, else UTF-8.
#pragma once

#include <QByteArray>
#include <QString>

namespace textcodec {

// Windows-1252 bytes of the text, or nullopt-like empty + false when a character does not fit.
bool toWindows1252(const QString& text, QByteArray* out);
QString fromWindows1252(const QByteArray& bytes);

// Windows-1252 when every character fits, else UTF-8, so nothing is lost.
QByteArray encodeLegacy(const QString& text);
// Valid UTF-8 is taken as UTF-8, anything else as Windows-1252.
QString decodeLegacy(const QByteArray& bytes);

bool isValidUtf8(const QByteArray& bytes);

} // namespace textcodec

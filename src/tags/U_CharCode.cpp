/*
 * Decodes single-byte text by code page: 28591 goes through Qt's Latin-1 conversion, 1252 through
 * the Windows-1252 codec, and any other code page returns false.
 */
#include "tags/U_CharCode.h"

#include "base/TextCodec.h"

TCodePage DefaultCodePage() {
    return TCodePage{};
}

bool CodePageToUnicode(const TCodePage& cp, const QByteArray& bytes, QString* out) {
    if (cp.CodePage == 28591) {
        *out = QString::fromLatin1(bytes);
        return true;
    }
    if (cp.CodePage == 1252) {
        *out = textcodec::fromWindows1252(bytes);
        return true;
    }
    return false;
}

// Code pages for single-byte ID3v2 text that was written in a local Windows code page
// instead of ISO-8859-1. Correction is off by default; only Windows-1252 is known here.
#pragma once

#include <QByteArray>
#include <QString>

struct TCodePage {
    int CodePage = 1252;
    QString Name = QStringLiteral("Windows-1252 (Western European)");
};

// The code page used when nothing else was chosen.
TCodePage DefaultCodePage();

// Decodes single-byte text in the given code page; false when the code page is unknown,
// so that the caller falls back to ISO-8859-1.
bool CodePageToUnicode(const TCodePage& cp, const QByteArray& bytes, QString* out);

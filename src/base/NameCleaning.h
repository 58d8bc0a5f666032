// Cleaning names and texts: German umlauts for file names, HTML entities, folder names,
// leading track numbers, and quoting for SQL texts.
#pragma once

#include <QString>

QString replaceSonderzeichenToGerman(const QString& text);
QString dirstring(const QString& fl);
QString CD_info(const QString& s, const QString& such);
void NoHTML(QString& s);
QString f_withoutLeedingNumber(const QString& fileName);
bool isZahl(const QString& st);
QString qs(const QString& s);

/*
 * Cleans names and texts for use as file names or SQL text. It removes a fixed set of characters,
 * turns UTF-8 letters read as single-byte text back into the letter, drops leading track numbers
 * and quotes text. dirstring and CD_info pass their result through replaceSonderzeichenToGerman,
 * and NoHTML repeats the 0xC3 pair repair of repairUtf8AsLatin.
 */
#include "base/NameCleaning.h"

#include <QRegularExpression>

QString replaceSonderzeichenToGerman(const QString& text) {
    QString s = text;
    for (QChar& c : s) {
        switch (c.unicode()) {
        case 34:
        case 38:
        case 42:
        case 43:
        case 47:
        case 58:
        case 60:
        case 62:
        case 63:
        case 124:
        case 148:
            // Listed characters are marked and all marks are removed at once, so any '#' already
            // in the text is removed as well.
            c = QLatin1Char('#');
            break;
        default:
            break;
        }
    }
    s.remove(QLatin1Char('#'));
    // UTF-8 bytes of a letter that were read as Windows-1252 text.
    static const std::pair<const char16_t*, const char16_t*> pairs[] = {
        {u"\u00C3\u0178", u"\u00DF"}, {u"\u00C3\u00A4", u"\u00E4"}, {u"\u00C3\u00B6", u"\u00F6"},
        {u"\u00C3\u00BC", u"\u00FC"}, {u"\u00C3\u201E", u"\u00C4"}, {u"\u00C3\u2013", u"\u00D6"},
        {u"\u00C2\u00B4", u"'"},      {u"\u00C3\u0153", u"\u00DC"}, {u"\u00C3\u00A9", u"\u00E9"}};
    for (const auto& [from, to] : pairs)
        s.replace(QString::fromUtf16(from), QString::fromUtf16(to), Qt::CaseSensitive);
    return s;
}

QString dirstring(const QString& fl) {
    const int slash = fl.lastIndexOf(QLatin1Char('/'));
    const QString folder = fl.left(slash + 1);
    QString name = fl.mid(slash + 1);
    // The extension is removed wherever it occurs in the name and only in lower case; the folder
    // part is kept as it is.
    name.remove(QLatin1String(".cda"), Qt::CaseSensitive);
    return folder + replaceSonderzeichenToGerman(name);
}

QString CD_info(const QString& s, const QString& such) {
    const int p = s.indexOf(such, 0, Qt::CaseSensitive);
    // When such is missing, reading still starts at such.size() + 1, as if it stood at the start.
    const int start = p >= 0 ? p + such.size() + 1 : such.size() + 1;
    QString rest = s.mid(start);
    const int cr = rest.indexOf(QChar(13));
    // Only text ended by a CR counts; with none, the result is empty.
    rest = cr >= 0 ? rest.left(cr) : QString();
    rest = replaceSonderzeichenToGerman(rest);
    rest.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return rest;
}

void NoHTML(QString& s) {
    constexpr int kMax = 255;
    // The text is cut before and after the edits, so the result never exceeds 255 characters.
    s.truncate(kMax);
    for (int c = 161; c <= 255; ++c) {
        const QString pair = QString(QChar(0xC3)) + QChar(char16_t(c - 64));
        s.replace(pair, QString(QChar(char16_t(c))), Qt::CaseSensitive);
    }
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    s.replace(QLatin1Char('\\'), QLatin1Char('-'));
    s.replace(QLatin1Char(':'), QLatin1Char(','));
    for (QChar c : {QLatin1Char('?'), QLatin1Char('!'), QLatin1Char('.'), QLatin1Char('\'')})
        s.remove(c);
    s.truncate(kMax);
}

QString f_withoutLeedingNumber(const QString& fileName) {
    QString result = fileName.trimmed();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const int sep = fileName.lastIndexOf(QLatin1Char('/'));
    QString shortened = fileName;
    if (dot > sep && dot >= 0)
        shortened.remove(fileName.mid(dot), Qt::CaseSensitive);
    // Names shorter than seven characters without their extension are only trimmed. Example "01 -
    // Song.mp3": its first five characters are digits, blanks or a dash, so "Song.mp3" is
    // returned; at most six characters are cut.
    if (shortened.size() < 7)
        return result;
    int i = 0;
    while (i < 6 && i < fileName.size()) {
        const QChar c = fileName[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            ++i;
        else
            break;
    }
    return fileName.mid(i).trimmed();
}

// ---- numbers and files ----

bool isZahl(const QString& st) {
    bool ok = false;
    const int v = st.toInt(&ok, 10);
    // Zero counts as no number, as does any text that toInt rejects.
    return ok && v != 0;
}

QString qs(const QString& s) {
    QString r = s;
    // Example: O'Neil becomes 'O''Neil'.
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

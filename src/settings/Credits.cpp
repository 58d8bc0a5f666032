/*
 * Parses the tab-separated credits list into entries and renders them as plain text or HTML.
 * builtInCredits reads the list from the Qt resource and passes it to parseCredits without an
 * error sink. Both renderers show the English use for language 2 and the German use for any other
 * value.
 */
#include "settings/Credits.h"

#include "base/Texts.h"

#include <QFile>

namespace settings {

QList<CreditEntry> parseCredits(const QByteArray& text, QString* error) {
    QList<CreditEntry> out;
    // Splitting on '\n' alone keeps a trailing '\r' on each line of a CRLF file, so it is removed
    // next.
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList c = line.split(QLatin1Char('\t'));
        // The address check reads c[2] only once six columns are known to exist, so a short row
        // never indexes past the end.
        const bool webAddress = c.size() == 6 && (c[2].startsWith(QLatin1String("https://")) ||
                                                  c[2].startsWith(QLatin1String("http://")));
        if (c.size() != 6 || !webAddress || c[0].trimmed().isEmpty() || c[1].trimmed().isEmpty()) {
            if (error)
                *error = QStringLiteral("credits line %1: expected name, licence, http(s) "
                                        "address, build names, German and English use")
                             .arg(i + 1);
            return {};
        }
        // Build names are split on single spaces with empty parts dropped, so "zlib  ffmpeg" gives
        // two names.
        out.append({c[0].trimmed(), c[1].trimmed(), c[2].trimmed(),
                    c[3].split(QLatin1Char(' '), Qt::SkipEmptyParts), c[4].trimmed(),
                    c[5].trimmed()});
    }
    return out;
}

QList<CreditEntry> builtInCredits() {
    QFile f(QStringLiteral(":/settings/credits.tsv"));
    // A missing or unreadable resource, like a malformed one, gives an empty list with no message.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseCredits(f.readAll(), nullptr);
}

QString creditsText(const QList<CreditEntry>& entries, int language) {
    QString out;
    for (const CreditEntry& e : entries) {
        out += e.name + QLatin1Char('\n');
        out += QStringLiteral("  ") + textFor(language, Tx::CreditsLicence) + QStringLiteral(": ") +
               e.licence + QLatin1Char('\n');
        out +=
            QStringLiteral("  ") + (language == 2 ? e.useEnglish : e.useGerman) + QLatin1Char('\n');
        out += QStringLiteral("  ") + e.address + QLatin1Char('\n');
    }
    return out;
}

QString creditsHtml(const QList<CreditEntry>& entries, int language) {
    QString html = QStringLiteral("<h3>") + textFor(language, Tx::CreditsHeading).toHtmlEscaped() +
                   QStringLiteral("</h3>");
    for (const CreditEntry& e : entries) {
        // The multi-argument arg() fills every placeholder in one pass, so a "%2" inside a name is
        // not replaced again; the escaped address serves as both link target and link text.
        html +=
            QStringLiteral("<p><b>%1</b><br>%2: %3<br>%4<br><a href=\"%5\">%6</a></p>")
                .arg(e.name.toHtmlEscaped(), textFor(language, Tx::CreditsLicence).toHtmlEscaped(),
                     e.licence.toHtmlEscaped(),
                     (language == 2 ? e.useEnglish : e.useGerman).toHtmlEscaped(),
                     e.address.toHtmlEscaped(), e.address.toHtmlEscaped());
    }
    return html;
}

} // namespace settings

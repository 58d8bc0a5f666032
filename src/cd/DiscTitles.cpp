/*
 * Turns CDDB xmcd text into a record of carriage-return-terminated key=value lines and reads
 * album, year, genre and track titles back out of it for drive labels and track-list rows.
 * recordFromXmcd builds the record that albumData, trackTitle, driveLabel and trackRows read.
 * Lookups prepend a carriage return to the text and search for "\rKEY=", so a key matches only at
 * a line start.
 */
#include "cd/DiscTitles.h"

#include "base/NameCleaning.h"

#include <QStringDecoder>

namespace cd {

// Every enumerator that does not return inside the switch ends at "none".
QString titleSourceName(TitleSource s) {
    switch (s) {
    case TitleSource::Cddb:
        return QStringLiteral("cddb");
    case TitleSource::MusicBrainz:
        return QStringLiteral("musicbrainz");
    case TitleSource::None:
        break;
    }
    return QStringLiteral("none");
}

QString recordFromXmcd(const QByteArray& xmcd) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The whole text is decoded as UTF-8; on any decoding error the bytes are taken again as
    // Latin-1.
    QString text = utf8(xmcd);
    if (utf8.hasError())
        text = QString::fromLatin1(xmcd);
    QString record;
    // From "210 rock x\r\nDTITLE=A / B\r\n# c\r\n" the status line (no "=") and the comment are
    // dropped, leaving "DTITLE=A / B\r".
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('#')) || !line.contains(QLatin1Char('=')))
            continue;
        // Any carriage return left inside the line is removed, so in the record it only ends
        // lines.
        line.remove(QLatin1Char('\r'));
        record += line + QLatin1Char('\r');
    }
    return record;
}

AlbumData albumData(const QString& record) {
    AlbumData a;
    if (record.trimmed().isEmpty())
        return a;
    // CD_info finds a key anywhere; a key is only taken at the start of a line here, so that
    // "EXTD=... DYEAR=..." cannot pass for the year.
    const QString lines = QLatin1Char('\r') + record;
    auto value = [&](const char* key) {
        const QString k = QLatin1Char('\r') + QLatin1String(key);
        // CD_info is only asked once the anchored key is known to be present; otherwise the value
        // is empty.
        return lines.contains(k + QLatin1Char('=')) ? CD_info(lines, k) : QString();
    };
    a.album = value("DTITLE");
    a.year = value("DYEAR");
    a.genre = value("DGENRE");
    return a;
}

QString driveLabel(int trackCount, const QString& record, const DriveInfo& info) {
    QString album;
    if (trackCount > 0)
        album = albumData(record).album;
    if (album.trimmed().isEmpty())
        album = QStringLiteral("Audio-CD");
    // Without tracks the drive itself is named, as "<vendor> <product> v<revision>".
    const QString label = trackCount > 0 ? album
                                         : info.vendor + QLatin1Char(' ') + info.product +
                                               QStringLiteral(" v") + info.revision;
    return replaceSonderzeichenToGerman(label);
}

// Long titles are split over repeated keys: "\rTTITLE2=Long \rTTITLE2=Name\r" gives "Long Name".
QString trackTitle(const QString& record, int index) {
    QString text = replaceSonderzeichenToGerman(record);
    text.replace(QLatin1Char('\\'), QLatin1Char('_'));
    // Anchored at a line start, so that "XTTITLE1=" or a value holding "TTITLE1=" is not taken.
    text.prepend(QLatin1Char('\r'));
    const QString key = QStringLiteral("\rTTITLE%1=").arg(index);
    QString title;
    int at = text.indexOf(key);
    while (at >= 0) {
        const int start = at + key.size();
        int end = text.indexOf(QLatin1Char('\r'), start);
        if (end < 0)
            end = text.size();
        QString piece = text.mid(start, end - start);
        NoHTML(piece);
        title += piece;
        // The search resumes at the end of the piece just taken, so each line is used once.
        at = text.indexOf(key, end);
    }
    return title;
}

QList<TrackRow> trackRows(const CdToc& toc, const QString& record) {
    QList<TrackRow> rows;
    const bool haveRecord = !record.trimmed().isEmpty();
    for (int i = 0; i < toc.tracks.size(); ++i) {
        const CdTrack& t = toc.tracks[i];
        TrackRow r;
        r.number = i + 1;
        // Zero-padded to two digits: index 2 gives "Track03".
        const QString label = QStringLiteral("Track%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // trackTitle takes the index from 0, so row number 3 reads TTITLE2.
        r.title = haveRecord ? trackTitle(record, i) : label;
        r.data = t.data;
        if (r.data)
            r.title += QStringLiteral(" (data)");
        r.label = label + QStringLiteral(" - ") + r.title;
        r.root = driveRoot(toc.device);
        r.seconds = t.seconds();
        rows << r;
    }
    return rows;
}

bool isTrackRowLabel(const QString& label) {
    // Checks "Track" at 0..4 and " - " at 7..9, leaving two characters for the number as in
    // "Track03 - X"; a three-digit number does not match.
    return label.left(5) == QLatin1String("Track") && label.mid(7, 3) == QLatin1String(" - ");
}

} // namespace cd

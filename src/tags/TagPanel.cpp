/*
 * Turns a format-neutral tag record into the text the tag panel shows, and builds the save request
 * back from the panel's fields. Per-format rules decide length rounding, separators and where the
 * genre comes from. It also fills panel fields for a CD track row, composes the running
 * artist-title text and reads the genre list file.
 */
#include "tags/TagPanel.h"

#include "base/NameCleaning.h"
#include "base/RegularFile.h"
#include "base/Texts.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

// Pads to at least two digits: 5 gives "05", while 125 stays "125".
QString twoDigits(qint64 n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// 125 seconds with ":" gives "02:05".
QString minutesSeconds(qint64 seconds, const QString& separator) {
    return twoDigits(seconds / 60) + separator + twoDigits(seconds % 60);
}

QString field(const TagFieldSet& set, const char* key) {
    return set.fields.value(QString::fromLatin1(key));
}

} // namespace

namespace tagpanel {

QString panelFormat(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    static const QStringList handled = {QStringLiteral("mp3"), QStringLiteral("flac"),
                                        QStringLiteral("ogg"), QStringLiteral("opus"),
                                        QStringLiteral("wma")};
    // Returns the lower-cased suffix when handled and an empty string otherwise; callers test for
    // the empty string.
    return handled.contains(ext) ? ext : QString();
}

PanelFields fieldsFromSet(const TagFieldSet& set) {
    PanelFields f;
    f.title = field(set, "title");
    f.artist = field(set, "artist");
    f.albumArtist = field(set, "albumartist");
    f.album = field(set, "album");
    f.year = field(set, "year");
    f.track = field(set, "track");
    f.genre = field(set, "genre");
    f.comment = field(set, "comment");
    f.composer = field(set, "composer");
    f.copyright = field(set, "copyright");
    // Ogg and Opus keep their genre in the list but do not show it in the box.
    f.selectGenre = set.format != QLatin1String("ogg") && set.format != QLatin1String("opus");
    // Negative durations count as zero. For 125.6 s, MP3 truncates to "02:05" and FLAC rounds to
    // "02 : 06" with its spaced separator; Ogg and Opus truncate and WMA rounds.
    const double secs = std::max(0.0, set.durationSeconds);
    if (set.format == QLatin1String("mp3")) {
        f.length = minutesSeconds(qint64(secs), QStringLiteral(":"));
        f.bitrate = QString::number(set.bitrateKbps);
        f.vbr = set.vbr ? QStringLiteral("vbr") : QStringLiteral("cbr");
    } else if (set.format == QLatin1String("flac")) {
        f.length = minutesSeconds(std::llround(secs), QStringLiteral(" : "));
        f.bitrate = QString::number(set.bitrateKbps);
    } else {
        // Ogg, Opus and WMA show the file's own playing time and bitrate the way the status
        // bar writes them.
        const bool wma = set.format == QLatin1String("wma");
        f.length = minutesSeconds(wma ? std::llround(secs) : qint64(secs), QStringLiteral(":"));
        f.bitrate = set.bitrateKbps > 0
                        ? QString::number(set.bitrateKbps) + QStringLiteral(" kbit/s")
                        : QString();
    }
    return f;
}

PanelFields cdTrackFields(const QString& rowText, const QString& album, const QString& year,
                          const QString& genre, qint64 lengthBytes) {
    PanelFields f;
    // The row text is read by fixed columns: the two characters from index 5 are the track, and
    // everything from index 10 is the title.
    f.track = rowText.mid(5, 2);
    f.title = rowText.mid(10);
    f.album = album;
    NoHTML(f.album);
    f.year = year;
    f.genre = genre;
    f.selectGenre = true;
    // Whole seconds from the byte length: 10,584,000 bytes give 60 s, shown as "1:00" with
    // unpadded minutes. The max keeps a negative length at zero.
    const qint64 secs = std::max<qint64>(0, lengthBytes / 176400);
    f.length = QString::number(secs / 60) + QLatin1Char(':') + twoDigits(secs % 60);
    return f;
}

TagWriteRequest saveRequest(const QString& format, const PanelFields& shown,
                            const QString& genreEntry0) {
    TagWriteRequest r;
    // Every key is inserted even when empty, and an empty value clears that field. No cover change
    // is requested.
    const bool ogg = format == QLatin1String("ogg") || format == QLatin1String("opus");
    r.set.insert(QStringLiteral("title"), shown.title);
    r.set.insert(QStringLiteral("artist"), shown.artist);
    r.set.insert(QStringLiteral("albumartist"), shown.albumArtist);
    r.set.insert(QStringLiteral("album"), shown.album);
    r.set.insert(QStringLiteral("year"), shown.year);
    r.set.insert(QStringLiteral("track"), shown.track);
    // For Ogg and Opus the genre comes from genreEntry0 rather than the shown box, since these
    // formats set selectGenre false.
    r.set.insert(QStringLiteral("genre"), ogg ? genreEntry0 : shown.genre);
    r.set.insert(QStringLiteral("comment"), shown.comment);
    r.set.insert(QStringLiteral("composer"), shown.composer);
    r.set.insert(QStringLiteral("copyright"), shown.copyright);
    return r;
}

QString runningText(const QString& artist, const QString& title) {
    const QString a = artist.trimmed();
    const QString t = title.trimmed();
    if (!a.isEmpty() && !t.isEmpty())
        return a + QStringLiteral(" - ") + t;
    if (!a.isEmpty())
        return a;
    if (!t.isEmpty())
        return t;
    return tx(Tx::NoTagInformation);
}

bool readRunningTitle(const QString& path, QString* artist, QString* title) {
    if (panelFormat(path).isEmpty())
        return false;
    TagFieldSet set;
    // The read's result is not used. On failure the set keeps empty fields, so both outputs become
    // empty, and the call still returns true once the format is handled.
    readTagFieldSet(path, &set, nullptr);
    *artist = set.fields.value(QStringLiteral("artist"));
    *title = set.fields.value(QStringLiteral("title"));
    return true;
}

QString loadErrorText(const QString& fileName, int language) {
    return textFor(language, Tx::CannotLoad).arg(fileName);
}

QString genreFileMissingText(const QString& genreFile, const QString& appPath) {
    QString rest = genreFile;
    // Strips the application path prefix so the message shows the path relative to it.
    if (!appPath.isEmpty() && rest.startsWith(appPath))
        rest.remove(0, appPath.size());
    return txLines(Tx::GenreFileMissing).arg(rest);
}

bool readGenreFile(const QString& path, QStringList* lines) {
    // A few hundred names; a file far larger is no genre list and would flood the box.
    constexpr qint64 kMaxGenreBytes = 256 * 1024;
    QFile f;
    if (!regularfile::open(f, path))
        return false;
    // Reading one byte past the limit tells an oversize file apart from one of exactly 256 KiB,
    // which is accepted.
    const QByteArray bytes = f.read(kMaxGenreBytes + 1);
    if (bytes.size() > kMaxGenreBytes || f.error() != QFileDevice::NoError)
        return false;
    const QString text = QString::fromUtf8(bytes);
    QStringList all = text.split(QLatin1Char('\n'));
    // A final newline would leave an empty last entry, which is dropped. Carriage returns are
    // chopped so CRLF files give the same lines.
    if (!all.isEmpty() && all.last().isEmpty())
        all.removeLast();
    for (QString& l : all)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    *lines = all;
    return true;
}

} // namespace tagpanel

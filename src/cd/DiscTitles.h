// The titles of a disc: the CDDB record as key=value lines ending at a carriage return (the
// form MusicBrainz answers are turned into as well), the drive's label, and the playlist rows
// of the track list with the cleaning rules of titles.
#pragma once

#include "cd/CdDisc.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cd {

// Where a disc's titles came from.
enum class TitleSource { None, Cddb, MusicBrainz };
QString titleSourceName(TitleSource s); // "none", "cddb", "musicbrainz"

struct DiscTitles {
    QString record; // "DTITLE=...\rDYEAR=...\rTTITLE0=...\r"; empty when no server answered
    TitleSource source = TitleSource::None;
    // From MusicBrainz only: these fill the tags beyond what a CDDB record holds.
    QString albumArtist;
    QStringList trackArtists; // by track index from 0
    QString releaseId;        // for the front cover
};

// The record from an xmcd text (a CDDB read answer): comments and the status line dropped,
// every key=value line ending in a carriage return. Valid UTF-8 is taken as such, else Latin-1.
QString recordFromXmcd(const QByteArray& xmcd);

// CD_Album, CD_Jahr and CD_GENRE of a record, cleaned.
struct AlbumData {
    QString album, year, genre;
};
AlbumData albumData(const QString& record);

// The menu label of a drive: the album for a disc with tracks ("Audio-CD" without a title),
// else vendor, product and revision; with the file-name cleaning applied.
QString driveLabel(int trackCount, const QString& record, const DriveInfo& info);

// The title of track index i (from 0): the pieces of every "TTITLE<i>=" line joined, cleaned;
// empty when the record has none.
QString trackTitle(const QString& record, int index);

// One row of the track list.
struct TrackRow {
    int number = 0; // the caption, from 1
    QString label;  // "Track03 - Evening Song"
    QString root;   // the drive root
    QString title;  // "Evening Song"
    int seconds = 0;
    bool data = false; // data tracks get " (data)" and no playlist row
};
// The rows of a disc, data tracks included (marked); the playlist takes those without data.
QList<TrackRow> trackRows(const CdToc& toc, const QString& record);

// True for a playlist row of a CD track: "Track" and " - " at their places.
bool isTrackRowLabel(const QString& label);

} // namespace cd

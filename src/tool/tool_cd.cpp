// vaskelo-tool cd: the disc's track list with its titles, and ripping tracks to files.
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/SettingsKeys.h"
#include "cd/CdDisc.h"
#include "cd/DiscTitles.h"
#include "cd/Ripper.h"
#include "cd/TitleLookup.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Zero or one positional DEVICE; without one, runCdList falls back to the first drive
// cd::cdDevices reports.
const ToolCommand kCdListCommand{
    QStringLiteral("cd list"),
    QStringLiteral("[DEVICE]"),
    QStringLiteral("Lists the tracks of the disc in DEVICE (a drive or a CUE sheet; default: the "
                   "first drive) with the titles from MusicBrainz or CDDB, as JSON."),
    {{QStringLiteral("no-lookup"), QString(), QStringLiteral("asks no title server")}},
    0,
    1};

// Exactly one DEVICE is required; --format has no default here and is checked in runCdRip.
const ToolCommand kCdRipCommand{
    QStringLiteral("cd rip"),
    QStringLiteral("DEVICE"),
    QStringLiteral("Rips tracks of the disc in DEVICE into the album folder and prints one JSON "
                   "line per track."),
    {{QStringLiteral("format"), QStringLiteral("wav|mp3|ogg|flac"), QStringLiteral("the target")},
     {QStringLiteral("tracks"), QStringLiteral("LIST"),
      QStringLiteral("tracks as 1,3-5 (default: every audio track)")},
     {QStringLiteral("to"), QStringLiteral("FOLDER"),
      QStringLiteral("where the album folder goes (default: the conversion folder)")},
     {QStringLiteral("cover"), QStringLiteral("JPEG"),
      QStringLiteral("front cover for every file")},
     {QStringLiteral("fetch-cover"), QString(),
      QStringLiteral("takes the front cover from the Cover Art Archive when MusicBrainz knows "
                     "the disc")},
     {QStringLiteral("no-lookup"), QString(), QStringLiteral("asks no title server")}},
    1,
    1};

namespace {

// The table of contents read from the drive plus the titles; titles stay default-constructed when
// the lookup is skipped.
struct Disc {
    cd::CdToc toc;
    cd::DiscTitles titles;
};

// Reads the disc and its titles; an exit status when there is none to work with.
std::optional<int> readDisc(const QString& command, const QString& device, bool lookup, Disc* d) {
    // readToc separates a device that cannot be opened (open false) from one without a disc
    // (hasDisc false); each ends the run with 1 and its own message.
    d->toc = cd::readToc(device);
    if (!d->toc.open) {
        toolError(QStringLiteral("%1: %2: no such drive or image").arg(command, device));
        return 1;
    }
    if (!d->toc.hasDisc) {
        toolError(
            QStringLiteral("%1: No Audio - CD in Drive %2").arg(command, cd::driveRoot(device)));
        return 1;
    }
    // Lookup errors are printed but do not stop the run; the disc goes on with whatever titles
    // lookupNow returned.
    if (lookup) {
        QStringList errors;
        d->titles = cd::TitleLookup::lookupNow(d->toc, cd::readLookupSettings(), &errors);
        for (const QString& e : errors)
            toolError(QStringLiteral("%1: %2").arg(command, e));
    }
    // nullopt tells the caller to go on, the same convention parseToolArgs uses.
    return std::nullopt;
}

int runCdList(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kCdListCommand, args, &a))
        return *exit;
    // value(0) gives an empty string when no DEVICE was named, which selects the first drive
    // below.
    QString device = a.positional.value(0);
    if (device.isEmpty()) {
        const QStringList devices = cd::cdDevices();
        if (devices.isEmpty()) {
            toolError(QStringLiteral("cd list: no CD drive found"));
            return 1;
        }
        device = devices.first();
    }
    Disc d;
    if (const auto exit =
            readDisc(kCdListCommand.name, device, !a.isSet(QStringLiteral("no-lookup")), &d))
        return *exit;
    // Album, year and genre are derived from the title record, which is empty when no lookup was
    // done.
    const cd::AlbumData album = cd::albumData(d.titles.record);
    QJsonObject o;
    o[QStringLiteral("device")] = device;
    o[QStringLiteral("album")] = album.album;
    o[QStringLiteral("year")] = album.year;
    o[QStringLiteral("genre")] = album.genre;
    o[QStringLiteral("source")] = cd::titleSourceName(d.titles.source);
    if (!d.titles.albumArtist.isEmpty())
        o[QStringLiteral("albumartist")] = d.titles.albumArtist;
    QJsonArray tracks;
    // Track numbers are 1-based, so r.number - 1 indexes both toc.tracks and trackArtists.
    for (const cd::TrackRow& r : cd::trackRows(d.toc, d.titles.record)) {
        QJsonObject t;
        t[QStringLiteral("number")] = r.number;
        t[QStringLiteral("title")] = r.title;
        t[QStringLiteral("label")] = r.label;
        t[QStringLiteral("seconds")] = r.seconds;
        t[QStringLiteral("length")] = cd::lengthText(d.toc.tracks[r.number - 1].bytes());
        t[QStringLiteral("data")] = r.data;
        t[QStringLiteral("source")] = cd::titleSourceName(d.titles.source);
        // trackArtists can be shorter than the track list, for example empty without a lookup, so
        // "artist" appears only when an entry exists.
        if (r.number - 1 < d.titles.trackArtists.size())
            t[QStringLiteral("artist")] = d.titles.trackArtists[r.number - 1];
        tracks.append(t);
    }
    o[QStringLiteral("tracks")] = tracks;
    toolPrint(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
    // The JSON is printed before this check, so a disc without audio tracks still shows its list,
    // while the exit status 1 reports it.
    if (d.toc.audioTrackCount() == 0) {
        toolError(QStringLiteral("cd list: No Audio CD"));
        return 1;
    }
    return 0;
}

// "1,3-5" as track numbers; false when a piece is not a number or range.
bool parseTrackList(const QString& text, QList<int>* out) {
    // SkipEmptyParts lets "1,,3" or a trailing comma pass. "3-5" gives 3, 4, 5 and "7" gives 7;
    // "5-3" (to < from), "0", "100" (above 99), "1-2-3" (three ends) and "-3" (empty first end)
    // all return false. Numbers already present are skipped, so "1-3,2" gives 1, 2, 3, and the
    // written order is kept: "5,1" gives 5, 1.
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = piece.trimmed().split(QLatin1Char('-'));
        bool ok1 = false, ok2 = false;
        const int from = ends.value(0).toInt(&ok1);
        const int to = ends.size() == 2 ? ends[1].toInt(&ok2) : from;
        if (!ok1 || (ends.size() == 2 && !ok2) || ends.size() > 2 || from < 1 || to < from ||
            to > 99)
            return false;
        for (int n = from; n <= to; ++n)
            if (!out->contains(n))
                out->append(n);
    }
    // Text made only of commas yields no numbers and is refused like a bad piece.
    return !out->isEmpty();
}

int runCdRip(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kCdRipCommand, args, &a))
        return *exit;
    // The index into this list is cast straight to cd::AudioFormat, so the position of each name
    // is what selects the format value.
    const QStringList formats{QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("wav"),
                              QStringLiteral("flac")};
    // toLower lets "FLAC" pass; a missing --format gives an empty value, index -1 and a usage
    // error.
    const int f = int(formats.indexOf(a.value(QStringLiteral("format")).toLower()));
    if (f < 0)
        return usageError(kCdRipCommand.name,
                          QStringLiteral("--format is one of wav|mp3|ogg|flac"));
    // Without --tracks the list stays empty, which per the option's help stands for every audio
    // track.
    QList<int> wanted;
    if (a.isSet(QStringLiteral("tracks")) &&
        !parseTrackList(a.value(QStringLiteral("tracks")), &wanted))
        return usageError(kCdRipCommand.name, QStringLiteral("--tracks takes numbers like 1,3-5"));
    const QString device = a.positional.value(0);
    Disc d;
    if (const auto exit =
            readDisc(kCdRipCommand.name, device, !a.isSet(QStringLiteral("no-lookup")), &d))
        return *exit;

    cd::RipRequest request = cd::ripRequestFor(d.toc, d.titles, cd::AudioFormat(f), wanted);
    // Chosen numbers that produce no rip items end the run before any folder or cover work.
    if (request.items.isEmpty()) {
        toolError(QStringLiteral("cd rip: no audio track chosen"));
        return 1;
    }
    request.baseFolder =
        a.isSet(QStringLiteral("to")) ? a.value(QStringLiteral("to")) : ConvertDirectory;
    // A --cover that fails to load stops the run, whereas a failed --fetch-cover only reports; the
    // fetch is tried only when no cover was given and the lookup returned a release id.
    if (a.isSet(QStringLiteral("cover"))) {
        QString error;
        TagPicture cover;
        if (!cd::loadCover(a.value(QStringLiteral("cover")), &cover, &error)) {
            toolError(QStringLiteral("cd rip: ") + error);
            return 1;
        }
        request.cover = cover;
    }
    if (a.isSet(QStringLiteral("fetch-cover")) && !request.cover && !d.titles.releaseId.isEmpty()) {
        TagPicture cover;
        QString error;
        if (cd::fetchFrontCover(cd::readLookupSettings(), d.titles.releaseId, &cover.data,
                                &cover.mime, &error))
            request.cover = cover;
        else // the rip goes on without a cover
            toolError(QStringLiteral("cd rip: ") + error);
    }
    cd::Ripper ripper;
    bool allOk = true;
    // The callback runs once per track and prints its line immediately; allOk turns false at the
    // first failed track and stays false.
    ripper.run(request, [&](const cd::RipResult& r) {
        QJsonObject o;
        o[QStringLiteral("track")] = r.track;
        o[QStringLiteral("file")] = r.file;
        o[QStringLiteral("ok")] = r.ok;
        if (!r.error.isEmpty())
            o[QStringLiteral("error")] = r.error;
        allOk = allOk && r.ok;
        toolPrint(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
                  QLatin1Char('\n'));
    });
    // The folder error is checked after the run, so any lines already printed stand, but the exit
    // status is 1 whatever the tracks did.
    if (!ripper.folderError().isEmpty()) {
        toolError(QStringLiteral("cd rip: ") + ripper.folderError());
        return 1;
    }
    return allOk ? 0 : 1;
}

} // namespace

// runSubcommand hands "list" and "rip" to their runners under the shared "cd" help text.
int runCd(const QStringList& args) {
    return runSubcommand(QStringLiteral("cd"), QStringLiteral("Audio CD track lists and ripping."),
                         {{&kCdListCommand, runCdList}, {&kCdRipCommand, runCdRip}}, args);
}

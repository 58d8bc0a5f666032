/*
 * Rips chosen tracks of a disc into an album folder, as WAV or through an external encoder under
 * AppPath's bin folder. ripRequestFor builds the RipRequest with file titles and tags per track;
 * run resets the run's state, creates the folder, checks the encoder and calls ripOne for each
 * item, handing each result to the caller. ripOne opens a fresh CdReader with retries, writes the
 * WAV and, for encoded formats, encodes a hidden scratch WAV, tags the hidden output and renames
 * it into place. cancel_ stops between tracks; abort_ also interrupts opening and reading and
 * drops the interrupted track's result; unreadable_ collects the track numbers that failed.
 */
#include "cd/Ripper.h"

#include "base/IniFile.h"
#include "base/NameCleaning.h"
#include "base/Paths.h"
#include "base/SafeFile.h"
#include "base/SettingsKeys.h"
#include "base/Texts.h"
#include "base/WavHeader.h"
#include "cd/CdReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QtEndian>
#include <cerrno>
#include <cstdio>

namespace cd {

namespace {

// Up to four open attempts, about one second apart.
constexpr int kOpenAttempts = 4;
constexpr int kOpenWaitMs = 1000;
constexpr qint64 kMaxCoverBytes = 16 * 1024 * 1024;

// The 44-byte header with the final sizes: a track's length is known before it is read, so
// the file is written front to back and is never patched.
QByteArray waveHeader(qint64 dataBytes) {
    return pcm16WavHeader(44100, 2, quint32(dataBytes));
}

// "/m/Album/03 - X.flac" gives "/m/Album/.part-03 - X.flac".
QString hiddenPart(const QString& path) {
    const QFileInfo fi(path);
    return fi.path() + QStringLiteral("/.part-") + fi.fileName();
}

} // namespace

QString formatExtension(AudioFormat f) {
    switch (f) {
    case AudioFormat::Mp3:
        return QStringLiteral(".mp3");
    case AudioFormat::Ogg:
        return QStringLiteral(".ogg");
    case AudioFormat::Flac:
        return QStringLiteral(".flac");
    default:
        return QStringLiteral(".wav");
    }
}

QString albumFolderName(const QString& album, const QDateTime& now) {
    QString name = album;
    NoHTML(name);
    name = dirstring(name).trimmed();
    // An album name that cleans to nothing becomes "meine-aufnahme-" plus the current time as
    // yyyy_MM_dd_HH_mm_ss.
    if (name.isEmpty())
        name =
            QStringLiteral("meine-aufnahme-") + now.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
    return name;
}

QString fileTitleOf(const QString& label) {
    // Drops the leading "Track": "Track03 - Evening Song" gives "03 - Evening Song", then cut to
    // 100 characters.
    QString t = label.trimmed().mid(5).trimmed();
    NoHTML(t);
    return t.trimmed().left(100);
}

QString lengthText(qint64 bytes) {
    // 10584000 bytes is 60 seconds and gives "1:00"; 3528000 gives "0:20".
    const qint64 seconds = bytes / kBytesPerSecond;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

RipRequest ripRequestFor(const CdToc& toc, const DiscTitles& titles, AudioFormat format,
                         const QList<int>& wanted) {
    RipRequest r;
    r.device = toc.device;
    r.toc = toc;
    r.format = format;
    const AlbumData album = albumData(titles.record);
    r.album = album.album;
    r.year = album.year;
    r.genre = album.genre;
    QString albumTag = album.album;
    NoHTML(albumTag);
    QString genreTag = album.genre;
    NoHTML(genreTag);
    for (const TrackRow& row : trackRows(toc, titles.record)) {
        // An empty wanted list takes every audio track.
        if (row.data || (!wanted.isEmpty() && !wanted.contains(row.number)))
            continue;
        RipItem item;
        item.track = row.number;
        item.fileTitle = fileTitleOf(row.label);
        const QString label = row.label.trimmed();
        // The two digits after "Track" in the label, such as "03".
        item.tags.insert(QStringLiteral("track"), label.mid(5, 2));
        // mid(5) drops "03 - " from the file title, leaving the plain title.
        item.tags.insert(QStringLiteral("title"), item.fileTitle.mid(5));
        item.tags.insert(QStringLiteral("album"), albumTag);
        item.tags.insert(QStringLiteral("year"), album.year);
        item.tags.insert(QStringLiteral("genre"), genreTag);
        if (!titles.albumArtist.isEmpty())
            item.tags.insert(QStringLiteral("albumartist"), titles.albumArtist);
        // Track artists are indexed from 0, so track n takes entry n - 1 when the list reaches it.
        if (row.number - 1 < titles.trackArtists.size())
            item.tags.insert(QStringLiteral("artist"), titles.trackArtists[row.number - 1]);
        r.items << item;
    }
    return r;
}

QString ripEncoderProgram(AudioFormat f) {
    switch (f) {
    case AudioFormat::Mp3:
        return AppPath + QStringLiteral("bin/lame");
    case AudioFormat::Ogg:
        return AppPath + QStringLiteral("bin/oggenc2");
    case AudioFormat::Flac:
        return AppPath + QStringLiteral("bin/flac");
    default:
        // WAV and any other format have no program, which run treats as needing no encoder.
        return {};
    }
}

QStringList ripEncoderArguments(const RipRequest& request, const RipItem& item, const QString& wav,
                                const QString& out) {
    using namespace SettingsKeys;
    QStringList a;
    switch (request.format) {
    case AudioFormat::Mp3: {
        a << QStringLiteral("-m") << QStringLiteral("s") << QStringLiteral("--vbr-new")
          << QStringLiteral("-V") << QStringLiteral("0") << QStringLiteral("-b")
          << QStringLiteral("220") << QStringLiteral("-B") << QStringLiteral("260")
          << QStringLiteral("--id3v2-only");
        if (!request.genre.trimmed().isEmpty())
            a << QStringLiteral("--tg") << request.genre;
        if (!request.year.trimmed().isEmpty())
            a << QStringLiteral("--ty") << request.year;
        if (!request.album.trimmed().isEmpty())
            a << QStringLiteral("--tl") << request.album;
        a << QStringLiteral("--tt") << item.fileTitle.mid(5) << QStringLiteral("--scale")
          << QStringLiteral("1") << QStringLiteral("-S") << QStringLiteral("--quiet") << wav << out;
        break;
    }
    case AudioFormat::Ogg:
        // oggenc names its output with -o; a second file name would be read as another input.
        a << QStringLiteral("--resample") << QStringLiteral("48000") << wav;
        // The stored quality is an index: the default 6 gives "-q 5". Without VBR the bitrate
        // setting is passed as is, "400" by default.
        if (iniInt(kSettings, kVbrOggEnabled, 1) == 1)
            a << QStringLiteral("-q")
              << QString::number(iniInt(kSettings, kOggQualityIndex, 6) - 1);
        else
            a << QStringLiteral("-b")
              << iniString(kSettings, kCbrOgg, QStringLiteral("400")).trimmed();
        a << QStringLiteral("-o") << out;
        break;
    case AudioFormat::Flac:
        // The compression level is clamped to 0..8; the default gives "-4".
        a << QStringLiteral("-%1").arg(qBound(0, iniInt(kSettings, kFlacCompression, 4), 8))
          << QStringLiteral("-b") << QStringLiteral("4608") << wav << QStringLiteral("-o") << out;
        break;
    default:
        break;
    }
    return a;
}

// error and out must be non-null. The file must have a jpg or jpeg suffix, be at most 16 MiB and
// start with the three marker bytes tested below.
bool loadCover(const QString& path, TagPicture* out, QString* error) {
    const QFileInfo fi(path);
    if (fi.suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) != 0 &&
        fi.suffix().compare(QLatin1String("jpeg"), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("%1: the cover must be a JPEG file").arg(path);
        return false;
    }
    if (!fi.isFile() || fi.size() > kMaxCoverBytes) {
        *error = QStringLiteral("%1: not a readable picture file").arg(path);
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    // Reading one byte over the limit catches a file that grew after the size check.
    const QByteArray data = f.read(kMaxCoverBytes + 1);
    if (data.size() < 4 || !data.startsWith("\xFF\xD8\xFF") || data.size() > kMaxCoverBytes) {
        *error = QStringLiteral("%1: not a JPEG picture").arg(path);
        return false;
    }
    out->mime = QStringLiteral("image/jpeg");
    out->type = 3;
    out->data = data;
    return true;
}

// openAttempts_ counts every attempt of the run, over all tracks. Between attempts waiter_
// replaces the built-in wait when set; the built-in wait sleeps in 50 ms steps so abort_ is seen
// within 50 ms.
bool Ripper::openWithRetries(CdReader& reader, const QString& device) {
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        ++openAttempts_;
        if (reader.open(device, nullptr))
            return true;
        if (abort_)
            return false;
        if (waiter_) {
            waiter_(kOpenWaitMs);
        } else {
            for (int waited = 0; waited < kOpenWaitMs && !abort_; waited += 50)
                QThread::msleep(50);
        }
    }
    return false;
}

// safe writes through SafeFile, which keeps the file only on commit; otherwise a plain QFile is
// used and removed on failure. Returns false with no error on cancel, and true with result->error
// set when sectors were unreadable.
bool Ripper::writeWave(CdReader& reader, const CdTrack& track, const QString& path, bool safe,
                       const ProgressSink& progress, RipResult* result) {
    auto onProgress = [&](int percent) {
        if (progress)
            progress(track.number, percent);
    };
    auto fail = [&](const QString& why) {
        result->error = why;
        return false;
    };
    const QByteArray header = waveHeader(track.bytes());
    CdReader::Result read;
    if (safe) {
        SafeFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return fail(out.errorText());
        bool written = out.write(header) == header.size();
        if (written)
            read = reader.readTrack(
                track, [&](const char* d, int n) { return out.write(d, n) == n; }, onProgress,
                &abort_);
        // A short read, such as a sink that stopped on a write error, fails with the file's error
        // text.
        if (!written || (!read.cancelled && read.bytes != track.bytes()))
            return fail(out.errorText());
        if (read.cancelled)
            return false; // SafeFile drops what it had
        if (!out.commit())
            return fail(out.errorText());
    } else {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(fileWriteError(path, EACCES));
        bool written = out.write(header) == header.size();
        if (written)
            read = reader.readTrack(
                track, [&](const char* d, int n) { return out.write(d, n) == n; }, onProgress,
                &abort_);
        // The flush is part of the check so that a buffered write error is caught before the file
        // is kept.
        written = written && out.flush() && !read.cancelled && read.bytes == track.bytes();
        if (!written) {
            const QString why = out.errorString();
            out.close();
            QFile::remove(path);
            // The partial file is removed either way; a cancel leaves result->error empty.
            return read.cancelled ? false : fail(QStringLiteral("%1: %2").arg(path, why));
        }
        out.close();
    }
    // The file is kept, but the track goes into unreadable_ and the error makes ripOne's ok false.
    if (read.failedSectors > 0) {
        unreadable_ << track.number;
        result->error = tx(Tx::CdSectorsUnreadable).arg(track.number).arg(read.failedSectors);
    }
    return true;
}

RipResult Ripper::ripOne(const RipRequest& request, const RipItem& item,
                         const ProgressSink& progress) {
    RipResult result;
    result.track = item.track;
    const CdTrack* track = request.toc.track(item.track);
    CdReader reader;
    // After an abort the track is neither marked unreadable nor given an error.
    if (!track || track->data || !openWithRetries(reader, request.device)) {
        if (!abort_) {
            unreadable_ << item.track;
            result.error = txLines(Tx::CdCannotPlayTracks);
        }
        return result;
    }
    // folder_ ends in "/", so base is the path of the file without extension.
    const QString base = dirstring(folder_ + item.fileTitle).trimmed();
    const QString wav = base + QStringLiteral(".wav");
    if (request.format == AudioFormat::Wav) {
        if (writeWave(reader, *track, wav, true, progress, &result)) {
            result.file = wav;
            // A WAV with unreadable sectors still sets file, but ok stays false.
            result.ok = result.error.isEmpty();
        }
        return result;
    }
    // The encoders read a scratch WAV file and write a hidden file that becomes the result
    // only once it is complete and tagged, so a stopped run leaves no half file by the name.
    const QString target = base + formatExtension(request.format);
    const QString partWav = hiddenPart(wav);
    const QString partOut = hiddenPart(target);
    if (!writeWave(reader, *track, partWav, false, progress, &result))
        return result;
    // Releases the drive while the encoder runs.
    reader.close();
    // Kept because the encoding steps below set result.error again.
    const QString readError = result.error;
    const QString program = ripEncoderProgram(request.format);
    // Clears a hidden output left from an earlier run.
    QFile::remove(partOut);
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    // The encoder gets a null stdin, so it never waits on input.
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setWorkingDirectory(AppPath + QStringLiteral("bin"));
    proc.start(program, ripEncoderArguments(request, item, partWav, partOut));
    // Waits without a timeout; success also needs exit code 0 and a non-empty output file.
    bool encoded = proc.waitForStarted(-1) && proc.waitForFinished(-1) &&
                   proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0 &&
                   QFileInfo(partOut).size() > 0;
    if (!encoded) {
        // The read audio is not thrown away with a failed encoder: it stays as the WAV file.
        const QStringList lines =
            QString::fromLocal8Bit(proc.readAll()).trimmed().split(QLatin1Char('\n'));
        // The last line of the merged output, at most its last 200 characters; process errorString
        // when there is none.
        const QString output = lines.isEmpty() ? QString() : lines.last().trimmed().right(200);
        QFile::remove(partOut);
        // The scratch WAV is renamed to the visible WAV name; if that fails it is removed and no
        // file is reported.
        if (std::rename(QFile::encodeName(partWav).constData(),
                        QFile::encodeName(wav).constData()) == 0)
            result.file = wav;
        else
            QFile::remove(partWav);
        result.error =
            tx(Tx::CdEncoderFailed)
                .arg(item.track)
                .arg(QFileInfo(program).fileName(), output.isEmpty() ? proc.errorString() : output);
        return result;
    }
    QFile::remove(partWav);
    TagWriteRequest tags;
    // Empty tags are skipped; "track" is then set to the plain number, 3 rather than "03".
    for (auto it = item.tags.cbegin(); it != item.tags.cend(); ++it)
        if (!it->isEmpty())
            tags.set.insert(it.key(), it.value());
    tags.set.insert(QStringLiteral("track"), QString::number(item.track));
    if (request.cover) {
        tags.cover = request.cover;
        // The cover description differs by format: "FrontCover" for MP3, another text for Ogg,
        // empty for FLAC.
        tags.cover->description = request.format == AudioFormat::Mp3 ? QStringLiteral("FrontCover")
                                  : request.format == AudioFormat::Ogg
                                      ? QStringLiteral("Description of cover art")
                                      : QString();
    }
    QString tagError;
    const bool tagged = writeTagFieldSet(partOut, tags, &tagError);
    // The output is put in place even when tagging failed; a tag error then takes precedence over
    // the read error.
    if (std::rename(QFile::encodeName(partOut).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        result.error = fileWriteError(target, errno);
        QFile::remove(partOut);
        return result;
    }
    result.file = target;
    if (!tagged)
        result.error = tx(Tx::CdTagsNotWritten).arg(item.track).arg(tagError);
    else
        result.error = readError;
    result.ok = result.error.isEmpty();
    return result;
}

// Each run resets its counters and errors; when the folder or encoder cannot be used, folderError_
// is set and no track is ripped.
void Ripper::run(const RipRequest& request, const ResultSink& onResult,
                 const ProgressSink& onProgress) {
    openAttempts_ = 0;
    unreadable_.clear();
    folderError_.clear();
    // Absolute, because the encoders run in the folder of their programs.
    QString base = QFileInfo(request.baseFolder.trimmed()).absoluteFilePath();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    folder_ =
        base + albumFolderName(request.album, QDateTime::currentDateTime()) + QLatin1Char('/');
    if (!QDir().mkpath(folder_) || !QFileInfo(folder_).isWritable()) {
        folderError_ = tx(Tx::CdCannotCreateFolder).arg(folder_);
        return;
    }
    const QString program = ripEncoderProgram(request.format);
    if (!program.isEmpty() && !QFileInfo(program).isExecutable()) {
        folderError_ = tx(Tx::CdEncoderMissing).arg(program);
        return;
    }
    for (const RipItem& item : request.items) {
        // cancel_ is checked before each track, abort_ after it, so an aborted track reports no
        // result.
        if (cancel_)
            break;
        const RipResult r = ripOne(request, item, onProgress);
        if (abort_)
            break;
        if (onResult)
            onResult(r);
    }
}

} // namespace cd

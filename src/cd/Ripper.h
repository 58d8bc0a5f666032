// Ripping a disc's tracks: each track is read bit-exactly and streamed to a WAV file in the
// album folder; for MP3, Ogg Vorbis and FLAC that file is encoded by lame, oggenc2 or flac,
// the tags and cover are written into the result and the WAV file is removed. The run is
// synchronous: the window runs it on a worker thread, the tool on its own.
#pragma once

#include "cd/CdDisc.h"
#include "cd/DiscTitles.h"
#include "tags/TagFields.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace cd {

// The numbers are the codec numbers of the ripping commands.
enum class AudioFormat { Mp3 = 0, Ogg = 1, Wav = 2, Flac = 3, Wma = 4 };
QString formatExtension(AudioFormat f); // ".mp3", ".ogg", ".wav", ".flac"

struct RipItem {
    int track = 0;               // disc track number
    QString fileTitle;           // "03 - Evening Song"
    QMap<QString, QString> tags; // tag-panel field keys
};

struct RipRequest {
    QString device;
    CdToc toc;
    AudioFormat format = AudioFormat::Wav;
    QString baseFolder;         // the conversion folder
    QString album, year, genre; // CD_Album, CD_Jahr, CD_GENRE
    QList<RipItem> items;
    std::optional<TagPicture> cover;
};

struct RipResult {
    int track = 0;
    QString file; // the finished file; the kept WAV file when the encoder failed
    bool ok = false;
    QString error;
};

// "meine-aufnahme-yyyy_mm_dd_hh_nn_ss" when the album gives no name.
QString albumFolderName(const QString& album, const QDateTime& now);
// The file title of a row label: from its sixth character, cleaned, at most 100 characters.
QString fileTitleOf(const QString& label);
// "%d:%.2d" of a track's bytes.
QString lengthText(qint64 bytes);

// The rows to rip of a disc: the wanted track numbers (every audio track when empty), with
// the tags the tag panel would be prefilled with.
RipRequest ripRequestFor(const CdToc& toc, const DiscTitles& titles, AudioFormat format,
                         const QList<int>& wanted);

// The encoder program beside ours and its argument list for one track.
QString ripEncoderProgram(AudioFormat f);
QStringList ripEncoderArguments(const RipRequest& request, const RipItem& item, const QString& wav,
                                const QString& out);

// A JPEG file as the front cover; false with a reason for anything else.
bool loadCover(const QString& path, TagPicture* out, QString* error);

class Ripper {
public:
    using ResultSink = std::function<void(const RipResult&)>;
    using ProgressSink = std::function<void(int track, int percent)>;

    // Rips every item in order; stops after the current track once cancel() was called.
    void run(const RipRequest& request, const ResultSink& onResult,
             const ProgressSink& onProgress = {});
    void cancel() { cancel_ = true; }
    // Ends the current track's reading at once (the program is closing); its file is dropped.
    void abort() {
        cancel_ = true;
        abort_ = true;
    }
    bool wasCancelled() const { return cancel_; }

    // How the run waits between attempts to open a track (default: sleeps, stopping early
    // when aborted). Tests count the waits instead.
    void setWaiter(std::function<void(int ms)> waiter) { waiter_ = std::move(waiter); }
    int openAttempts() const { return openAttempts_; }

    // The album folder; empty before run. folderError is set when it could not be made.
    QString folder() const { return folder_; }
    QString folderError() const { return folderError_; }
    // Track numbers that could not be read, for the final message.
    QList<int> unreadableTracks() const { return unreadable_; }

private:
    RipResult ripOne(const RipRequest& request, const RipItem& item, const ProgressSink& progress);
    bool openWithRetries(class CdReader& reader, const QString& device);
    bool writeWave(class CdReader& reader, const CdTrack& track, const QString& path, bool safe,
                   const ProgressSink& progress, RipResult* result);

    std::atomic<bool> cancel_{false};
    std::atomic<bool> abort_{false};
    std::function<void(int)> waiter_;
    int openAttempts_ = 0;
    QString folder_;
    QString folderError_;
    QList<int> unreadable_;
};

} // namespace cd

/*
 * Plays a CD track as an audio::Decoder. openCdTrack splits the track file name into device and
 * track number, rereads the table of contents, opens its own libcdio handle and gives it to a
 * decoder that destroys it on destruction. read turns raw sectors into interleaved float frames on
 * demand, fetching up to eight sectors per step; installCdPlayback registers the opener with the
 * audio layer.
 */
#include "cd/CdTrackDecoder.h"

#include "audio/Decoder.h"
#include "audio/bass.h"
#include "cd/CdDisc.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtEndian>
#include <cdio/cdio.h>
#include <vector>

namespace cd {

namespace {

// 2352 bytes over 4 bytes per stereo 16-bit frame gives 588 frames.
constexpr int kFramesPerSector = kSectorBytes / 4;
constexpr int kSectorsPerRead = 8;

class CdTrackDecoder : public audio::Decoder {
public:
    CdTrackDecoder(CdIo_t* cdio, const CdTrack& track) : cdio_(cdio), track_(track) {}
    ~CdTrackDecoder() override { cdio_destroy(cdio_); }

    int rate() const override { return 44100; }
    int channels() const override { return 2; }
    int64_t lengthFrames() const override { return int64_t(track_.sectors) * kFramesPerSector; }
    int64_t position() const override { return pos_; }

    // Only moves pos_; the next read fetches from the sector holding that frame. A frame equal to
    // the length is allowed and makes read return 0.
    bool seek(int64_t frame) override {
        if (frame < 0 || frame > lengthFrames())
            return false;
        pos_ = frame;
        return true;
    }

    // For pos_ = 600: sector 1, skip 12, count up to 8, so available is 8 * 588 - 12 = 4692 frames
    // from this fetch.
    int64_t read(float* out, int64_t frames) override {
        int64_t done = 0;
        while (done < frames && pos_ < lengthFrames()) {
            const int sector = int(pos_ / kFramesPerSector);
            const int skip = int(pos_ % kFramesPerSector);
            // Near the end count shrinks to the sectors left, so no read runs past the track.
            const int count = std::min(kSectorsPerRead, track_.sectors - sector);
            buffer_.resize(size_t(count) * kSectorBytes / 2);
            // A sector that cannot be read plays as silence rather than ending the title.
            if (cdio_read_audio_sectors(cdio_, buffer_.data(), track_.firstLsn + sector,
                                        unsigned(count)) != DRIVER_OP_SUCCESS)
                std::fill(buffer_.begin(), buffer_.end(), int16_t(0));
            const int64_t available = int64_t(count) * kFramesPerSector - skip;
            const int64_t take = std::min(available, frames - done);
            const int16_t* src = buffer_.data() + size_t(skip) * 2;
            for (int64_t i = 0; i < take * 2; ++i)
                out[done * 2 + i] = float(qFromLittleEndian(src[i])) / 32768.0f;
            done += take;
            pos_ += take;
        }
        return done;
    }

private:
    CdIo_t* cdio_;
    CdTrack track_;
    int64_t pos_ = 0;
    std::vector<int16_t> buffer_;
};

// Track number n picks tracks[n - 1]; numbers outside the list and data tracks fail with
// BASS_ERROR_FILEOPEN.
std::unique_ptr<audio::Decoder> openCdTrack(const std::string& trackFile, int& error) {
    const QString file = QString::fromStdString(trackFile);
    const QString device = deviceOfRoot(file);
    const int number = trackOfFile(file);
    const CdToc toc = readToc(device);
    const CdTrack* track =
        number > 0 && number <= toc.tracks.size() ? &toc.tracks[number - 1] : nullptr;
    if (!track || track->data) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(device);
    CdIo_t* cdio = cdio_open(path.constData(), isImage(device) ? DRIVER_BINCUE : DRIVER_DEVICE);
    if (!cdio) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    return std::make_unique<CdTrackDecoder>(cdio, *track);
}

} // namespace

void installCdPlayback() {
    audio::setCdTrackOpener(&openCdTrack);
}

} // namespace cd

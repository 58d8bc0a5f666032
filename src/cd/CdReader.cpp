/*
 * Opens a drive or CUE image through libcdio's cdda layer, puts a paranoia reader on top and
 * streams one track's sectors to a caller's sink. open must succeed before readTrack returns
 * anything; close runs at the start of open and in the destructor, freeing the paranoia state
 * before the drive handle it was built on. Failed sectors are counted in a thread-local counter
 * that both paranoia's callback and sectors with no data at all add to, so readers on separate
 * threads keep separate counts.
 */
#include "cd/CdReader.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

namespace cd {

namespace {

// Paranoia's callback carries no pointer of ours; each reading thread counts its own.
thread_local int tFailures = 0;

// Paranoia reports every event here; only read errors and skipped sectors count as failures, while
// its other modes are ignored.
void countFailures(long, paranoia_cb_mode_t mode) {
    if (mode == PARANOIA_CB_READERR || mode == PARANOIA_CB_SKIP)
        ++tFailures;
}

// Installed as libcdio's log handler so that its messages are dropped.
void quietLog(cdio_log_level_t, const char*) {}

} // namespace

CdReader::~CdReader() {
    close();
}

// Paranoia goes first because it was built on drive_; both pointers are reset, so a second call
// does nothing.
void CdReader::close() {
    if (paranoia_)
        cdio_paranoia_free(paranoia_);
    paranoia_ = nullptr;
    if (drive_)
        cdio_cddap_close(drive_); // also closes the libcdio handle it was given
    drive_ = nullptr;
}

bool CdReader::open(const QString& device, QString* error) {
    close();
    // The log handler is global to libcdio, not tied to this reader.
    cdio_log_set_handler(quietLog);
    const QByteArray path = QFile::encodeName(device);
    CdIo_t* cdio = nullptr;
    if (isImage(device)) {
        const QFileInfo fi(device);
        // A CUE sheet over 1 MiB is not opened: cdio stays null and the "cannot be opened" error
        // follows.
        if (fi.isFile() && fi.size() <= 1024 * 1024)
            cdio = cdio_open(path.constData(), DRIVER_BINCUE);
    } else {
        cdio = cdio_open(path.constData(), DRIVER_DEVICE);
    }
    if (!cdio) {
        if (error)
            *error = QStringLiteral("%1 cannot be opened").arg(device);
        return false;
    }
    // From here drive_ owns cdio, so only the failure branch below must destroy cdio by hand.
    drive_ = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    if (!drive_) {
        cdio_destroy(cdio);
        if (error)
            *error = QStringLiteral("%1 is not a drive for audio discs").arg(device);
        return false;
    }
    cdio_cddap_verbose_set(drive_, CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
    if (cdio_cddap_open(drive_) != 0) {
        close();
        if (error)
            *error = QStringLiteral("%1 holds no audio disc").arg(device);
        return false;
    }
    paranoia_ = cdio_paranoia_init(drive_);
    // XOR clears the never-skip bit that the full mode includes, so paranoia may give up on a
    // sector once maxRetries_ are used.
    cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    return true;
}

CdReader::Result CdReader::readTrack(const CdTrack& track,
                                     const std::function<bool(const char*, int)>& sink,
                                     const std::function<void(int)>& progress,
                                     const std::atomic<bool>* abort) {
    Result r;
    if (!paranoia_ || track.sectors <= 0)
        return r;
    cdio_paranoia_seek(paranoia_, track.firstLsn, SEEK_SET);
    // Reset per track, since the counter belongs to the thread rather than to this reader.
    tFailures = 0;
    // A disc that reads shorter now than its table said (a damaged image, a changed disc):
    // the sectors past its end are not there to read and count as failed.
    const lsn_t discEnd = cdio_cddap_disc_lastsector(drive_);
    int lastPercent = -1;
    char block[kSectorBytes];
    for (int s = 0; s < track.sectors; ++s) {
        if (abort && abort->load()) {
            r.cancelled = true;
            return r;
        }
        // Sectors past discEnd are not requested at all and go to the silence branch.
        const int16_t* data =
            track.firstLsn + s <= discEnd
                ? cdio_paranoia_read_limited(paranoia_, countFailures, maxRetries_)
                : nullptr;
        if (!data) {
            // Paranoia had nothing at all for this sector: silence keeps the track's length.
            std::fill(block, block + kSectorBytes, 0);
            ++tFailures;
        } else {
            // Paranoia hands native-endian samples; each of the 1176 samples is stored
            // little-endian in block.
            auto* out = reinterpret_cast<int16_t*>(block);
            for (int i = 0; i < kSectorBytes / 2; ++i)
                out[i] = qToLittleEndian(data[i]);
        }
        // A refusing sink ends the read with bytes counted so far, complete false and
        // failedSectors left at 0.
        if (!sink(block, kSectorBytes))
            return r;
        r.bytes += kSectorBytes;
        // For 1000 sectors, s = 0 gives 0 (reported at once, since lastPercent starts at -1) and s
        // = 9 gives 1; progress runs only when the value changes.
        const int percent = int(qint64(s + 1) * 100 / track.sectors);
        if (progress && percent != lastPercent)
            progress(lastPercent = percent);
    }
    r.failedSectors = tFailures;
    r.complete = tFailures == 0;
    return r;
}

} // namespace cd

/*
 * Wraps libcdio to list drives, read a disc's table of contents, query drive details and eject the
 * tray. Each call opens its own handle through openDevice, and the unique_ptr deleter closes it.
 * Paths ending in .cue are opened as images with the BIN/CUE driver. The last helpers map between
 * a device, its root path and the "TrackNN.cda" names found under that root.
 */
#include "cd/CdDisc.h"

#include <QFileInfo>
#include <QtGlobal>
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <memory>

namespace cd {

namespace {

// libcdio writes its warnings to standard error; the program reports problems itself.
void quietLog(cdio_log_level_t, const char*) {}

// A deleter for unique_ptr, so the handle is destroyed on every early return in readToc and
// driveInfo.
struct CdioCloser {
    void operator()(CdIo_t* p) const { cdio_destroy(p); }
};
using CdioPtr = std::unique_ptr<CdIo_t, CdioCloser>;

// Gives null when an image is not a regular file, when it is larger than 1 MiB, or when cdio_open
// fails.
CdioPtr openDevice(const QString& device) {
    cdio_log_set_handler(quietLog);
    const QByteArray path = QFile::encodeName(device);
    if (isImage(device)) {
        // A CUE sheet that is a FIFO or a huge file would block or eat memory in the parser.
        const QFileInfo fi(device);
        if (!fi.isFile() || fi.size() > 1024 * 1024)
            return nullptr;
        return CdioPtr(cdio_open(path.constData(), DRIVER_BINCUE));
    }
    return CdioPtr(cdio_open(path.constData(), DRIVER_DEVICE));
}

} // namespace

int CdToc::audioTrackCount() const {
    int n = 0;
    for (const CdTrack& t : tracks)
        n += t.data ? 0 : 1;
    return n;
}

const CdTrack* CdToc::track(int number) const {
    for (const CdTrack& t : tracks)
        if (t.number == number)
            return &t;
    return nullptr;
}

QStringList cdDevices() {
    QStringList list;
    // When this variable is set, it replaces detection. It holds a colon-separated list, empty
    // entries are skipped, and the list is cut at kMaxDrives. If the variable is set but empty,
    // the result is an empty list.
    const QByteArray env = qgetenv("VASKELO_CD_DEVICES");
    if (!env.isNull()) {
        for (const QString& d :
             QString::fromLocal8Bit(env).split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (list.size() < kMaxDrives)
                list << d;
        return list;
    }
    cdio_log_set_handler(quietLog);
    char** devices = cdio_get_devices(DRIVER_DEVICE);
    // The list pointer itself may be null, so the loop checks it before reading any entry.
    for (char** d = devices; d && *d && list.size() < kMaxDrives; ++d)
        list << QFile::decodeName(*d);
    cdio_free_device_list(devices);
    return list;
}

bool isImage(const QString& device) {
    return device.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive);
}

CdToc readToc(const QString& device) {
    CdToc toc;
    toc.device = device;
    CdioPtr p = openDevice(device);
    if (!p)
        return toc;
    toc.open = true;
    const track_t first = cdio_get_first_track_num(p.get());
    const track_t count = cdio_get_num_tracks(p.get());
    // The range check keeps the last track number within the CD limit. For example, first 1 and
    // count 12 end at track 12.
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 ||
        int(first) + int(count) - 1 > CDIO_CD_MAX_TRACKS)
        return toc;
    const lsn_t leadout = cdio_get_track_lsn(p.get(), CDIO_CDROM_LEADOUT_TRACK);
    if (leadout == CDIO_INVALID_LSN || leadout <= 0)
        return toc;
    toc.leadoutLsn = leadout;
    // Each track's length is the next track's start minus its own start, and the last track ends
    // at the lead-out. Starts at 0 and 15000 with a lead-out of 20000 give lengths of 15000 and
    // 5000.
    for (int i = first; i < first + count; ++i) {
        CdTrack t;
        t.number = i;
        t.firstLsn = cdio_get_track_lsn(p.get(), track_t(i));
        const lsn_t next =
            i + 1 < first + count ? cdio_get_track_lsn(p.get(), track_t(i + 1)) : leadout;
        if (t.firstLsn == CDIO_INVALID_LSN || next == CDIO_INVALID_LSN || next < t.firstLsn)
            return CdToc{device, true, false, 0, {}};
        t.sectors = next - t.firstLsn;
        // Any format other than audio counts as data, which audioTrackCount leaves out.
        t.data = cdio_get_track_format(p.get(), track_t(i)) != TRACK_FORMAT_AUDIO;
        toc.tracks << t;
    }
    toc.hasDisc = true;
    return toc;
}

DriveInfo driveInfo(const QString& device) {
    DriveInfo info;
    if (isImage(device)) {
        info.vendor = QStringLiteral("Image");
        info.product = QFileInfo(device).fileName();
        return info;
    }
    CdioPtr p = openDevice(device);
    cdio_hwinfo_t hw{};
    if (p && cdio_get_hwinfo(p.get(), &hw)) {
        info.vendor = QString::fromLatin1(hw.psz_vendor).trimmed();
        info.product = QString::fromLatin1(hw.psz_model).trimmed();
        info.revision = QString::fromLatin1(hw.psz_revision).trimmed();
    }
    return info;
}

bool ejectTray(const QString& device) {
    if (isImage(device))
        return false;
    // The handle is taken out of the unique_ptr because cdio_eject_media receives it by address.
    // If that attempt fails, the handle is destroyed here and the eject is tried again by the
    // drive's path.
    CdIo_t* p = openDevice(device).release();
    if (p && cdio_eject_media(&p) == DRIVER_OP_SUCCESS)
        return true;
    if (p)
        cdio_destroy(p);
    const QByteArray path = QFile::encodeName(device);
    return cdio_eject_media_drive(path.constData()) == DRIVER_OP_SUCCESS;
}

// The lead-out is followed by each track's start, with "d" marking data tracks. A lead-out of
// 200000 with tracks at 0 and 150000 (data) gives "200000,0,150000d". A toc without a disc gives
// an empty string.
QString discFingerprint(const CdToc& toc) {
    if (!toc.hasDisc)
        return {};
    QString s = QString::number(toc.leadoutLsn);
    for (const CdTrack& t : toc.tracks)
        s += QLatin1Char(',') + QString::number(t.firstLsn) +
             (t.data ? QLatin1String("d") : QLatin1String(""));
    return s;
}

QString driveRoot(const QString& device) {
    return device + QLatin1Char('/');
}

// Undoes driveRoot and track-file naming. "/dev/sr0/Track03.cda" and "/dev/sr0/" both give
// "/dev/sr0", and any other text is returned unchanged.
QString deviceOfRoot(const QString& rootOrTrackFile) {
    QString s = rootOrTrackFile;
    const int slash = s.lastIndexOf(QLatin1Char('/'));
    if (s.endsWith(QLatin1String(".cda"), Qt::CaseInsensitive) && slash >= 0)
        s.truncate(slash);
    else if (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

int trackOfFile(const QString& trackFile) {
    const QString name = trackFile.mid(trackFile.lastIndexOf(QLatin1Char('/')) + 1);
    if (!name.startsWith(QLatin1String("Track")) ||
        !name.endsWith(QLatin1String(".cda"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    // The slice drops "Track" (5 characters) and ".cda" (4 characters). "Track07.cda" has 11
    // characters, so mid(5, 2) gives "07", which is 7. Numbers outside 1 to 99 give 0.
    const int n = name.mid(5, name.size() - 9).toInt(&ok);
    return ok && n > 0 && n <= 99 ? n : 0;
}

} // namespace cd

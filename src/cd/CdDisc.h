// Drives and discs: the drives libcdio finds (or the devices and CUE sheets that
// VASKELO_CD_DEVICES lists), and the table of contents of the disc in one of them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace cd {

constexpr int kSectorBytes = 2352;      // one raw audio sector: 588 stereo 16-bit frames
constexpr int kBytesPerSecond = 176400; // 44.1 kHz, 16 bit, stereo
constexpr int kMaxDrives = 10;

struct CdTrack {
    int number = 0;   // as the disc numbers it, from 1
    int firstLsn = 0; // first sector of index 1
    int sectors = 0;  // up to the next track's index 1 (pregap included) or the lead-out
    bool data = false;
    qint64 bytes() const { return qint64(sectors) * kSectorBytes; }
    int seconds() const { return int(bytes() / kBytesPerSecond); }
};

struct CdToc {
    QString device;
    bool open = false;    // the device or image could be opened at all
    bool hasDisc = false; // a disc with a readable table of contents
    int leadoutLsn = 0;
    QList<CdTrack> tracks;
    int audioTrackCount() const;
    const CdTrack* track(int number) const;
};

struct DriveInfo {
    QString vendor, product, revision;
};

// The drives in the order the menu numbers them (at most ten): VASKELO_CD_DEVICES when set
// (":"-separated devices or CUE sheets), else the optical drives libcdio finds.
QStringList cdDevices();
// True for a CUE sheet (an image) rather than a device node.
bool isImage(const QString& device);
// The disc's table of contents; open is false when the device or image cannot be opened.
CdToc readToc(const QString& device);
// Vendor, product and revision of a drive; an image answers "Image" and its file name.
DriveInfo driveInfo(const QString& device);
// Opens the tray; false for images and drives that cannot.
bool ejectTray(const QString& device);
// A short text that changes when the disc in the drive changes: the lead-out and the track
// starts, or "" without a disc. Watching it follows discs being inserted and removed.
QString discFingerprint(const CdToc& toc);

// The drive root a row carries, as "<device>/" ("/dev/sr0/", "disc.cue/").
QString driveRoot(const QString& device);
// The device of a root or a track file ("/dev/sr0/Track05.cda" gives "/dev/sr0").
QString deviceOfRoot(const QString& rootOrTrackFile);
// The track number of a track file ("/dev/sr0/Track05.cda" gives 5), 0 when it is none.
int trackOfFile(const QString& trackFile);

} // namespace cd

// Comment headers of Ogg files: Opus ("OpusTags"), Vorbis and Theora comment packets, with
// cover pictures as Base64 "METADATA_BLOCK_PICTURE" comments. Saving lays the new packet
// into fresh pages; later pages get new sequence numbers and checksums.
#pragma once

#include "tags/FlacPicture.h"
#include "tags/OggPages.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

class QIODevice;

enum TOggFormat { ofUnknown, ofVorbis, ofOpus, ofTheora };
enum TOpusTagFrameFormat { otffUnknown, otffText, otffCoverArt, otffBinary };
using TOpusVorbisCoverArtInfo = FlacPictureInfo;

struct TOpusTagFrame {
    QString Name;
    TOpusTagFrameFormat Format = otffUnknown;
    QByteArray Stream;
    bool IsCoverArt() const { return Format == otffCoverArt; }
};

struct TFileInfo {
    oggpages::Page FPage;        // first page
    oggpages::Page SPage;        // first comment page
    QByteArray OpusParameters;   // the 19 bytes of "OpusHead"
    QByteArray VorbisParameters; // the 30 bytes of the Vorbis identification header
    qint64 ID3v2Size = 0;
    qint64 SPagePos = 0;
    qint64 TagEndPos = 0;
    int HeaderOggPageCount = 0;
    int OldHeaderPageCount = 0;
    int ForeignPagesInHeader = 0;
};

// Page reader and writer over a device.
class TOGGStream {
public:
    explicit TOGGStream(QIODevice& dev) : dev_(dev) {}
    bool GetNextPageHeader(oggpages::Page* page);
    static uint32_t CalculateCRC(const QByteArray& page);
    static qint64 GetID3v2Size(QIODevice& dev);
    int LastPageQueried = 0;

private:
    QIODevice& dev_;
};

class TOpusTag {
public:
    enum Result : int {
        kOk = 0,
        kCannotOpen = 4,
        kCannotReplace = 6,
        kDamaged = 7,
        kNoCommentPacket = 9,
        kCannotWrite = 10,
        kFailed = 0xFFFF
    };

    void Clear();
    int LoadFromFile(const QString& name);
    int LoadFromStream(QIODevice& dev);
    int SaveToFile(const QString& name);
    // Why the last save could not write the file, in words; empty when it did.
    const QString& LastError() const { return lastError_; }

    QString ReadFrameByNameAsText(const QString& name) const;
    void SetTextFrameText(const QString& name, const QString& text);
    int FrameExists(const QString& name) const;
    int Count() const { return int(Frames.size()); }
    void DeleteFrame(int index);

    int CoverArtCount() const;
    bool GetCoverArtFromFrame(int index, QByteArray* stream, TOpusVorbisCoverArtInfo* info) const;
    int AddCoverArtFrame(const QByteArray& stream, const TOpusVorbisCoverArtInfo& info);
    void DeleteAllCoverArts();

    // The comment packet as a save would write it (without padding).
    QByteArray BuildCommentPacket(TOggFormat format, const QString& vendor) const;
    // The vendor a save writes: the file's own, else ours, else a stand-in name.
    QString VendorToWrite(const QString& fileVendor) const;
    // Playing time from the last page's granule position; 0 when unknown.
    double GetPlayTime(QIODevice& dev) const;

    QString FileName;
    bool Loaded = false;
    TOggFormat Format = ofUnknown;
    QString VendorString;
    QList<TOpusTagFrame> Frames;
    QByteArray FirstOGGPage;
    QByteArray VorbisData;
    TFileInfo Info;
    qint64 FFileSize = 0;
    uint32_t PaddingSizeToWrite = 2048;
    bool UpperCaseFieldNamesToWrite = true;

private:
    int parseComments(const QByteArray& packet, int from);
    QString lastError_;
};

// "123 Byte", "1.50 KB": sizes as the comment reader shows binary values.
QString oggSizeText(qint64 bytes);

// FLAC metadata: stream information, Vorbis comments and PICTURE blocks of native FLAC
// files (also behind an ID3v2 tag) and of FLAC in Ogg. Other blocks are carried over as
// they are. Loading and saving report small integer codes and never throw.
#pragma once

#include "tags/FlacPicture.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

class QIODevice;

enum TFlacStreamType { fstUnknown, fstNativeFlac, fstOggFlac };
enum TVorbisCommentFormat { vcfUnknown, vcfText, vcfBinary };
using TFlacTagCoverArtInfo = FlacPictureInfo;

// One metadata block kept in memory: its 4-byte header and its body.
struct TMetaData {
    QByteArray Header;
    QByteArray Data;
    TFlacTagCoverArtInfo Info; // PICTURE blocks only
    int type() const { return Header.isEmpty() ? -1 : uchar(Header[0]) & 0x7F; }
};

struct TVorbisComment {
    QString Name;
    TVorbisCommentFormat Format = vcfUnknown;
    QByteArray Stream;
    // Control bytes other than CR and LF read as spaces.
    QString GetAsText() const;
};

class TFlacTag {
public:
    enum Result : int {
        kOk = 0,
        kOnlyStreamInfo = 1,
        kCannotOpen = 4,
        kCannotReplace = 6,
        kNotOggFlac = 7,
        kNotFlac = 8,
        kNotExclusive = 9,
        kFailed = 0xFFFF
    };

    TFlacTag() { Clear(); }
    void Clear();

    int LoadFromFile(const QString& name, bool buffered = true);
    int LoadFromStream(QIODevice& dev, bool buffered = true);
    int SaveToFile(const QString& name, bool buffered = true);
    // Why the last save could not write the file, in words; empty when it did.
    const QString& LastError() const { return lastError_; }

    QString ReadFrameByNameAsText(const QString& name) const;
    void SetTextFrameText(const QString& name, const QString& text);
    int FrameExists(const QString& name) const;
    int Count() const { return int(Tags.size()); }
    double GetPlaytime() const;

    int CoverArtCount() const { return int(MetaBlocksCoverArts.size()); }
    bool GetCoverArt(int index, QByteArray* stream, TFlacTagCoverArtInfo* info) const;
    // As GetCoverArt, but hands the block's bytes over instead of copying them; the block is
    // empty afterwards. For readers that discard the tag once they have the picture.
    bool TakeCoverArt(int index, QByteArray* stream, TFlacTagCoverArtInfo* info);
    bool SetCoverArt(int index, const QByteArray& stream, const TFlacTagCoverArtInfo& info);
    int AddMetaDataCoverArt(const QByteArray* stream, qint64 length);
    void DeleteCoverArt(int index);
    void DeleteAllCoverArts();

    // The VORBIS_COMMENT body as it would be written.
    QByteArray ConstructVorbisBlock() const;

    QString FileName;
    TFlacStreamType StreamType = fstUnknown;
    QByteArray FHeader;
    QByteArray FOggFlacHeader;
    int FChannels = 0;
    int FSampleRate = 0;
    int FBitsPerSample = 0;
    uint32_t FSamples = 0;
    qint64 FFileSize = 0;
    qint64 FAudioOffset = 0;
    qint64 FAudioSize = 0;
    uint32_t FBitrate = 0;
    qint64 FVCOffset = 0;
    uint32_t FTagSize = 0;
    int FVorbisIndex = 0;
    int FPaddingIndex = 0;
    uint32_t FPadding = 0;
    bool FPaddingLast = false;
    bool FPaddingFragments = false;
    uint32_t FMetaBlocksSize = 0;
    bool FExists = false;
    QString VendorString;
    QList<TVorbisComment> Tags;
    QList<TMetaData> MetaBlocksCoverArts;
    QList<TMetaData> aMetaBlockOther;
    uint32_t PaddingSizeToWrite = 4092;
    bool UpperCaseFieldNamesToWrite = true;
    bool ForceReWrite = false;
    bool Loaded = false;

private:
    int GetInfo(QIODevice& dev, bool buffered, bool parseTags);
    void resetStreamData(bool parseTags);
    void readComments(const QByteArray& body, bool parseTags);
    int RebuildFile(const QString& name, const QByteArray& vc);
    int RebuildOggFile(const QString& name, const QByteArray& vc);
    bool valid() const;

    QString lastError_;
    qint64 prefixSize_ = 0;    // ID3v2 tag before the stream
    qint64 firstBlockPos_ = 0; // native: offset of the block after STREAMINFO
    qint64 oggFirstPageEnd_ = 0;
    bool invalidBlock_ = false; // a block type above 6 stopped the parse
    QList<uint32_t> extraPaddingLengths_;
};

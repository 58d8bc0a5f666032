// One frame of an ID3v2 tag (versions 2.2, 2.3, 2.4): raw header, flags and content, the
// readers and writers of the content layouts, the frame-ID table and unsynchronisation.
#pragma once

#include "tags/U_CharCode.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

enum TID3v2FrameVersions : uint8_t { FV_2 = 2, FV_3 = 3, FV_4 = 4 };

enum TTextEncoding : uint8_t { TE_Ansi = 0, TE_UTF16 = 1, TE_UTF16BE = 2, TE_UTF8 = 3 };

enum TID3v2FrameTypes {
    FT_INVALID,
    FT_UNKNOWN,
    FT_TextFrame,
    FT_CommentFrame,
    FT_LyricFrame,
    FT_UserDefinedURLFrame,
    FT_PictureFrame,
    FT_PopularimeterFrame,
    FT_URLFrame,
    FT_UserTextFrame
};

enum TFrameFlags {
    FF_TagAlter,
    FF_FileAlter,
    FF_ReadOnly,
    FF_UnknownStatus,
    FF_Compression,
    FF_Encryption,
    FF_GroupID,
    FF_Unsync,
    FF_DataLength,
    FF_UnknownFormat
};

enum TFrameIDs {
    IDv2_UNKNOWN,
    IDv2_Experimental,
    IDv2_ARTIST,
    IDv2_TITEL,
    IDv2_ALBUM,
    IDv2_YEAR,
    IDv2_GENRE,
    IDv2_TRACK,
    IDv2_COMPOSER,
    IDv2_ORIGINALARTIST,
    IDv2_COPYRIGHT,
    IDv2_ENCODEDBY,
    IDv2_LANGUAGES,
    IDv2_SOFTWARESETTINGS,
    IDv2_MEDIATYPE,
    IDv2_LENGTH,
    IDv2_PUBLISHER,
    IDv2_ORIGINALFILENAME,
    IDv2_ORIGINALLYRICIST,
    IDv2_ORIGINALRELEASEYEAR,
    IDv2_ORIGINALALBUMTITEL,
    IDv2_BPM,
    IDv2_PLAYLISTDELAY,
    IDv2_FILETYPE,
    IDv2_INITIALKEY,
    IDv2_BANDACCOMPANIMENT,
    IDv2_CONDUCTORREFINEMENT,
    IDv2_INTERPRETEDBY,
    IDv2_PARTOFASET,
    IDv2_ISRC,
    IDv2_CONTENTGROUPDESCRIPTION,
    IDv2_SUBTITLEREFINEMENT,
    IDv2_LYRICIST,
    IDv2_FILEOWNER,
    IDv2_INTERNETRADIONAME,
    IDv2_INTERNETRADIOOWNER,
    IDv2_ENCODINGTIME,
    IDv2_RECORDINGTIME,
    IDv2_RELEASETIME,
    IDv2_TAGGINGTIME,
    IDv2_MUSICIANCREDITLIST,
    IDv2_MOOD,
    IDv2_PRODUCEDNOTICE,
    IDv2_ALBUMSORTORDER,
    IDv2_PERFORMERSORTORDER,
    IDv2_TITLESORTORDER,
    IDv2_SETSUBTITLE,
    IDv2_USERDEFINEDTEXT,
    IDv2_AUDIOFILEURL,
    IDv2_ARTISTURL,
    IDv2_AUDIOSOURCEURL,
    IDv2_COMMERCIALURL,
    IDv2_COPYRIGHTURL,
    IDv2_PUBLISHERSURL,
    IDv2_RADIOSTATIONURL,
    IDv2_PAYMENTURL,
    IDv2_PICTURE,
    IDv2_LYRICS,
    IDv2_COMMENT,
    IDv2_RATING,
    IDv2_USERDEFINEDURL,
    IDv2_RECOMMENDEDBUFFERSIZE,
    IDv2_PLAYCOUNTER,
    IDv2_AUDIOENCRYPTION,
    IDv2_EVENTTIMINGCODES,
    IDv2_EQUALIZATION,
    IDv2_GENERALOBJECT,
    IDv2_LINKEDINFORMATION,
    IDv2_MUSICCDID,
    IDv2_MPEGLOOKUPTABLE,
    IDv2_REVERB,
    IDv2_VOLUMEADJUSTMENT,
    IDv2_SYNCHRONIZEDLYRICS,
    IDv2_SYNCEDTEMPOCODES,
    IDv2_UNIQUEFILEID,
    IDv2_COMMERCIALFRAME,
    IDv2_ENCRYPTIONMETHODREGISTRATION,
    IDv2_GROUPIDREGISTRATION,
    IDv2_OWNERSHIP,
    IDv2_PRIVATE,
    IDv2_POSITIONSYNCHRONISATION,
    IDv2_TERMSOFUSE,
    IDv2_SEEKPOINTINDEX,
    IDv2_SEEKFRAME,
    IDv2_SIGNATURE,
    IDv2_INVOLVEDPEOPLE,
    IDv2_ENCRYPTEDMETAFRAME,
    IDv2_RECORDINGDATES,
    IDv2_DATE,
    IDv2_TIME,
    IDv2_SIZE,
    IDv2_COUNT // number of rows, not a row
};

// Identifier of a row for a tag version; empty when the frame does not exist in it.
QByteArray FrameIdString(TFrameIDs id, int version);
// First row whose identifier for the version equals the text; IDv2_UNKNOWN when none.
TFrameIDs FrameIdFromString(const QByteArray& id, int version);
QString FrameIdDescription(TFrameIDs id);
// 3 (2.2) or 4 characters, each 0-9 or A-Z.
bool IsValidFrameId(const QByteArray& id, int version);

// Inserts 0x00 after every 0xFF followed by 0x00 or a byte >= 0xE0 (and after a final 0xFF);
// true when anything was inserted.
bool UnSyncStream(const QByteArray& in, QByteArray* out);
// Removes every 0x00 that follows 0xFF.
QByteArray SyncStream(const QByteArray& in);
TTextEncoding ByteToTextEncoding(uint8_t b);

class TID3v2Frame {
public:
    TID3v2Frame(const QByteArray& id, TID3v2FrameVersions version);

    // Reads size, flags and content from buf starting at *pos (just after the identifier).
    // False on a read past the end of buf; *pos is then undefined. plainSize reads a 2.4
    // frame's size as a plain 32-bit number, as some encoders wrongly write it.
    bool ReadFromStream(const QByteArray& buf, qsizetype* pos, bool plainSize = false);
    // The same in two steps, for a reader that loads each frame's content on its own: the
    // header bytes after the identifier give the content size; the content is then taken
    // over without a copy.
    qint64 ReadHeader(const QByteArray& rest, bool plainSize = false);
    bool AdoptContent(QByteArray raw);
    void WriteToStream(QByteArray& out);
    void WriteUnsyncedToStream(QByteArray& out);

    QString GetText() const;
    void SetText(const QString& text);
    bool GetUserText(QString* description, QString* value) const;
    void SetUserText(const QString& description, const QString& value);
    bool GetCommentsLyrics(QString* language, QString* description, QString* text) const;
    void SetCommentsLyrics(const QString& language, const QString& description,
                           const QString& text);
    // Appends the picture bytes to *picture; true only when there were any.
    bool GetPicture(QString* mime, uint8_t* pictureType, QString* description,
                    QByteArray* picture) const;
    // As GetPicture, but hands over the frame's own bytes instead of copying them; the frame
    // is empty afterwards. For readers that discard the tag once they have the picture.
    bool TakePicture(QString* mime, uint8_t* pictureType, QString* description,
                     QByteArray* picture);
    void SetPicture(const QString& mime, uint8_t pictureType, const QString& description,
                    const QByteArray& picture);
    QString GetURL() const;
    void SetURL(const QString& url);
    bool GetUserdefinedURL(QString* description, QString* url) const;
    void SetUserdefinedURL(const QString& description, const QString& url);
    bool GetRating(QString* email, uint8_t* rating, uint32_t* counter) const;
    void SetRating(const QString& email, uint8_t rating, uint32_t counter);
    uint32_t GetPersonalPlayCounter() const;
    void SetPersonalPlayCounter(uint32_t counter);
    bool GetPrivateFrame(QString* owner, QByteArray* data) const;
    void SetPrivateFrame(const QString& owner, const QByteArray& data);
    QByteArray GetData() const { return data_; }
    void SetData(const QByteArray& data);

    TID3v2FrameTypes GetFrameType() const;
    QString GetFrameTypeDescription();
    TFrameIDs GetFrameTypeID();
    QByteArray IDString() const { return fIDString; }
    TID3v2FrameVersions Version() const { return fVersion; }
    QByteArray Header() const { return fHeader; }
    uint8_t GroupID() const { return fGroupID; }

    bool GetFlag(TFrameFlags flag) const;
    void SetFlag(TFrameFlags flag, bool on);
    bool GetFlagTagAlterPreservation() const { return GetFlag(FF_TagAlter); }
    bool GetFlagFileAlterPreservation() const { return GetFlag(FF_FileAlter); }
    bool GetFlagReadOnly() const { return GetFlag(FF_ReadOnly); }
    bool GetFlagCompression() const { return GetFlag(FF_Compression); }
    bool GetFlagEncryption() const { return GetFlag(FF_Encryption); }
    bool GetFlagGroupingIdentity() const { return GetFlag(FF_GroupID); }
    void SetFlagGroupingIdentity(bool on) { SetFlag(FF_GroupID, on); }
    // True when the content layout is known: not compressed, encrypted or unknown-flagged.
    bool Parsable() const;

    void UpdateHeader(uint32_t size);
    void UpdateHeader() { UpdateHeader(uint32_t(data_.size())); }
    void UnSetFlagSomeFlagsAfterDataSet();
    bool IsUnicodeNeeded(const QString& text) const;
    QString GetConvertedUnicodeText(qsizetype first, qsizetype last, TTextEncoding enc) const;
    static QByteArray WideStringToData(const QString& text, bool unicode);

    bool fAlwaysWriteUnicode = false;
    bool fAutoCorrectCodepage = false;
    TCodePage fCharCode;

private:
    qsizetype headerSize() const { return fVersion == FV_2 ? 6 : 10; }
    // Where the picture bytes begin, with the fields before them; -1 for no picture.
    qsizetype pictureStart(QString* mime, uint8_t* pictureType, QString* description) const;
    void contentSet(const QByteArray& content);
    // Offset of the terminator of a string starting at from; size of the content when none.
    qsizetype terminatorAt(qsizetype from, TTextEncoding enc) const;
    // The description that follows the encoding byte; returns the offset after its terminator.
    qsizetype readDescription(TTextEncoding enc, QString* description) const;

    TID3v2FrameVersions fVersion;
    QByteArray fIDString;
    TFrameIDs fID = IDv2_UNKNOWN;
    QByteArray fHeader;
    QByteArray data_;
    uint8_t fGroupID = 0;
    QByteArray fDataLength;
};

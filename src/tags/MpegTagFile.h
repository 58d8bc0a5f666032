// The ID3v2 tag at the start of an MP3 file: read (2.2, 2.3, 2.4) into a list of frames,
// accessors for the frames the program uses, and writing back either in place inside the
// old tag's padding or by rewriting the file beside the original and renaming it over.
#pragma once

#include "tags/Id3v2Frames.h"
#include "tags/Mp3Error.h"
#include "tags/MpegInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QIODevice;
namespace tagio {
class PositionalReader;
}

// ID3v1 genre names with the usual extension, index 0 to 147.
const QStringList& Genres();

// Zero bytes that bring size up to the next whole cluster of the file's disk (2048 bytes
// when it cannot be asked or clustered is false); always between 1 and a cluster.
uint32_t GetPaddingSize(qint64 size, const QString& filename, bool clustered);

class TID3v2Tag {
public:
    TID3v2Tag();

    TMP3Error ReadFromFile(const QString& name);
    // Reads the tag at position 0 of the device; copies the tag body, never the audio.
    TMP3Error ReadFromStream(QIODevice& stream);
    TMP3Error ReadFromStream(tagio::PositionalReader& reader);
    TMP3Error WriteToFile(const QString& name);
    TMP3Error RemoveFromFile(const QString& name);
    void Clear();
    // Text of the last failure, for messages.
    QString LastError() const { return lastError_; }

    QString GetText(TFrameIDs id) const;
    void SetText(TFrameIDs id, const QString& text);

    QString GetTitle() const { return GetText(IDv2_TITEL); }
    void SetTitle(const QString& t) { SetText(IDv2_TITEL, t); }
    QString GetArtist() const { return GetText(IDv2_ARTIST); }
    void SetArtist(const QString& t) { SetText(IDv2_ARTIST, t); }
    QString GetAlbum() const { return GetText(IDv2_ALBUM); }
    void SetAlbum(const QString& t) { SetText(IDv2_ALBUM, t); }
    QString GetTrack() const { return GetText(IDv2_TRACK); }
    void SetTrack(const QString& t) { SetText(IDv2_TRACK, t); }
    QString GetComposer() const { return GetText(IDv2_COMPOSER); }
    void SetComposer(const QString& t) { SetText(IDv2_COMPOSER, t); }
    QString GetCopyright() const { return GetText(IDv2_COPYRIGHT); }
    void SetCopyright(const QString& t) { SetText(IDv2_COPYRIGHT, t); }
    QString GetOriginalArtist() const { return GetText(IDv2_ORIGINALARTIST); }
    void SetOriginalArtist(const QString& t) { SetText(IDv2_ORIGINALARTIST, t); }
    QString GetEncodedBy() const { return GetText(IDv2_ENCODEDBY); }
    void SetEncodedBy(const QString& t) { SetText(IDv2_ENCODEDBY, t); }
    QString GetLanguages() const { return GetText(IDv2_LANGUAGES); }
    void SetLanguages(const QString& t) { SetText(IDv2_LANGUAGES, t); }
    QString GetSoftwareSettings() const { return GetText(IDv2_SOFTWARESETTINGS); }
    void SetSoftwareSettings(const QString& t) { SetText(IDv2_SOFTWARESETTINGS, t); }
    QString GetMediatype() const { return GetText(IDv2_MEDIATYPE); }
    void SetMediatype(const QString& t) { SetText(IDv2_MEDIATYPE, t); }
    QString Getid3Length() const { return GetText(IDv2_LENGTH); }
    void Setid3Length(const QString& t) { SetText(IDv2_LENGTH, t); }
    QString GetPublisher() const { return GetText(IDv2_PUBLISHER); }
    void SetPublisher(const QString& t) { SetText(IDv2_PUBLISHER, t); }
    QString GetOriginalFilename() const { return GetText(IDv2_ORIGINALFILENAME); }
    void SetOriginalFilename(const QString& t) { SetText(IDv2_ORIGINALFILENAME, t); }
    QString GetOriginalLyricist() const { return GetText(IDv2_ORIGINALLYRICIST); }
    void SetOriginalLyricist(const QString& t) { SetText(IDv2_ORIGINALLYRICIST, t); }
    QString GetOriginalReleaseYear() const { return GetText(IDv2_ORIGINALRELEASEYEAR); }
    void SetOriginalReleaseYear(const QString& t) { SetText(IDv2_ORIGINALRELEASEYEAR, t); }
    QString GetOriginalAlbumTitel() const { return GetText(IDv2_ORIGINALALBUMTITEL); }
    void SetOriginalAlbumTitel(const QString& t) { SetText(IDv2_ORIGINALALBUMTITEL, t); }

    QString GetYear() const { return GetText(IDv2_YEAR); }
    // A number 1..9999 is stored left-padded to 4 digits; other numbers and an empty text
    // delete the year; any other text (a full date) is stored as given.
    void SetYear(const QString& year);
    // "(17)" and "(17)Rock" read as Rock; other texts unchanged.
    QString GetGenre() const;
    // A listed name is stored as "(index)name".
    void SetGenre(const QString& genre);

    // Language "*" and description "*" match any; an empty text deletes the frame.
    void SetDescribedTextFrame(TFrameIDs id, const QString& language, const QString& description,
                               const QString& text);
    QString GetDescribedTextFrame(TFrameIDs id, const QString& language,
                                  const QString& description) const;
    QString GetStandardComment() const;
    void SetStandardComment(const QString& text);
    QString GetExtendedComment(const QString& language, const QString& description) const;
    void SetExtendedComment(const QString& language, const QString& description,
                            const QString& text);
    QString GetStandardLyrics() const;
    void SetStandardLyrics(const QString& text);
    QString GetLyrics(const QString& language, const QString& description) const;
    void SetLyrics(const QString& language, const QString& description, const QString& text);
    QString GetUserText(const QString& description) const;
    void SetUserText(const QString& description, const QString& value);
    QString GetURL(TFrameIDs id) const;
    void SetURL(TFrameIDs id, const QString& url);
    QString GetUserDefinedURL(const QString& description) const;
    void SetUserDefinedURL(const QString& description, const QString& url);
    QString GetStandardUserDefinedURL() const { return GetUserDefinedURL(QString()); }
    void SetStandardUserDefinedURL(const QString& url) { SetUserDefinedURL(QString(), url); }
    // First picture frame with the description ("*" for any).
    bool GetPicture(const QString& description, QString* mime, uint8_t* type,
                    QByteArray* picture) const;
    void SetPicture(const QString& mime, uint8_t type, const QString& description,
                    const QByteArray& picture);
    QByteArray GetPrivateFrame(const QString& owner) const;
    void SetPrivateFrame(const QString& owner, const QByteArray& data);
    uint8_t GetRating(const QString& email) const;
    uint32_t GetPersonalPlayCounter(const QString& email) const;
    void SetRatingAndCounter(const QString& email, int rating, int64_t counter);

    QList<TID3v2Frame*> GetAllFrames() const;
    QList<TID3v2Frame*> GetAllTextFrames() const;
    QList<TID3v2Frame*> GetAllUserTextFrames() const;
    QList<TID3v2Frame*> GetAllCommentFrames() const;
    QList<TID3v2Frame*> GetAllLyricFrames() const;
    QList<TID3v2Frame*> GetAllUserDefinedURLFrames() const;
    QList<TID3v2Frame*> GetAllPopularimeterFrames() const;
    QList<TID3v2Frame*> GetAllURLFrames() const;
    QList<TID3v2Frame*> GetAllPrivateFrames() const;
    // Non-owning list of the picture frames in file order.
    QList<TID3v2Frame*> GetAllPictureFrames() const;

    TID3v2Frame* AddFrame(TFrameIDs id);
    // Inserts a new frame at a list position (0 = first).
    TID3v2Frame* InsertFrame(int index, TFrameIDs id);
    void DeleteFrame(TID3v2Frame* frame);
    int IndexOfFrame(const TID3v2Frame* frame) const;

    void SetCharCode(const TCodePage& cp) { fCharCode = cp; }
    void SetAutoCorrectCodepage(bool on) { fAutoCorrectCodepage = on; }

    bool Exists() const { return fExists; }
    uint8_t Version() const { return fVersion; }
    uint8_t Revision() const { return fRevision; }
    uint32_t TagSize() const { return fTagSize; }
    uint32_t DataSize() const { return fDataSize; }
    uint32_t PaddingSize() const { return fPaddingSize; }
    bool UsePadding() const { return fUsePadding; }
    bool FlgUnsynch() const { return fFlgUnsynch; }
    bool FlgExtended() const { return fFlgExtended; }
    bool FlgFooterPresent() const { return fFlgFooterPresent; }
    // The 2.4 tag read had plain frame sizes; writing gives them syncsafe sizes.
    bool PlainFrameSizes() const { return fPlainFrameSizes; }
    void SetUseClusteredPadding(bool on) { fUseClusteredPadding = on; }

    std::vector<std::unique_ptr<TID3v2Frame>> Frames;
    bool fAlwaysWriteUnicode = false;

private:
    TMP3Error readHeader(const QByteArray& h);
    TID3v2Frame* findFrame(TFrameIDs id) const;
    TID3v2Frame* findDescribed(TFrameIDs id, const QString& language,
                               const QString& description) const;
    QList<TID3v2Frame*> framesOfType(TID3v2FrameTypes type) const;
    TID3v2Frame* newFrame(TFrameIDs id, int index);
    QByteArray renderTag();

    bool fExists = false;
    uint8_t fVersion = 3;
    uint8_t fRevision = 0;
    bool fFlgUnsynch = false;
    bool fFlgCompression = false;
    bool fFlgExtended = false;
    bool fFlgExperimental = false;
    bool fFlgFooterPresent = false;
    bool fFlgUnknown = false;
    bool fPlainFrameSizes = false;
    uint32_t fTagSize = 0;
    uint32_t fDataSize = 0;
    uint32_t fPaddingSize = 0;
    bool fUsePadding = false;
    bool fUseClusteredPadding = true;
    QString fFilename;
    bool fAutoCorrectCodepage = false;
    TCodePage fCharCode;
    QString lastError_;
};

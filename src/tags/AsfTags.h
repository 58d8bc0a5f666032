// WMA tags: the ASF header's attributes as a flat list of named, typed values. Our own ASF
// header code reads the Content Description, Extended Content Description, Metadata and
// Metadata Library objects and writes them back; attributes that were not changed are
// written with their original bytes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

class QIODevice;

// The attribute types as the metadata editor numbers them.
enum WMT_ATTR_DATATYPE : uint8_t {
    WMT_TYPE_DWORD = 0,
    WMT_TYPE_STRING = 1,
    WMT_TYPE_BINARY = 2,
    WMT_TYPE_BOOL = 3,
    WMT_TYPE_QWORD = 4,
    WMT_TYPE_WORD = 5,
    WMT_TYPE_GUID = 6,
    WMT_TYPE_NONE = 7
};

struct TWMATagFrame {
    enum class Origin {
        New,
        ContentDescription,
        ExtendedContent,
        Metadata,
        MetadataLibrary,
        ReadOnly
    };

    QString Name;
    uint8_t Format = WMT_TYPE_NONE;
    QByteArray Stream;

    QString GetAsText() const;
    void SetAsText(const QString& text);
    uint64_t GetAsInteger() const;
    void SetAsInteger(uint64_t value, uint8_t format);

    // Where the attribute came from and its bytes there, so an unchanged attribute is
    // written back exactly as it was.
    Origin origin = Origin::New;
    // The record's bytes inside the header they were read from, which the frames share, so
    // that reading does not copy each attribute once more.
    QByteArray rawSource;
    qsizetype rawAt = 0;
    qsizetype rawSize = 0;
    QByteArrayView rawRecord() const { return QByteArrayView(rawSource).sliced(rawAt, rawSize); }
    void setRawRecord(const QByteArray& source, QByteArrayView record) {
        rawSource = source;
        rawAt = record.data() - source.constData();
        rawSize = record.size();
    }
    QString origName;
    uint8_t origFormat = WMT_TYPE_NONE;
    QByteArray origStream;
    bool unchanged() const {
        return origin != Origin::New && Name == origName && Format == origFormat &&
               Stream == origStream;
    }
};

class TWMATag {
public:
    enum Result : int {
        kOk = 0,
        kNotFound = 1,
        kNoHeader = 4,
        kTooLong = 5, // an attribute name beyond 65,535 bytes, which no object can hold
        kFailed = 0xFFFF
    };

    // Editable: every record keeps its bytes, so that a save writes unchanged ones back as
    // they were. ReadOnly: for a reader that only looks at the tag; the picture bytes go
    // from the file straight into their values (read once, never copied), and SaveToFile
    // refuses the tag.
    enum class LoadMode { Editable, ReadOnly };

    void Clear();
    int LoadFromFile(const QString& name, LoadMode mode = LoadMode::Editable);
    int LoadFromStream(QIODevice& dev, LoadMode mode = LoadMode::Editable);
    int SaveToFile(const QString& name);
    // Why the last save could not write the file, in words; empty when it did.
    const QString& LastError() const { return lastError_; }

    QString ReadFrameByNameAsText(const QString& name) const;
    uint64_t ReadAsInteger(const QString& name) const;
    int GetBitRate() const;
    void SetTextFrameText(const QString& name, const QString& text);
    int FrameIndex(const QString& name) const;

    int CoverArtCount() const;
    int GetFrameIndexOfCoverArtIndex(int coverArtIndex) const;
    bool GetCoverArtFromFrame(int index, QByteArray* picture, QString* mime, int* pictureType,
                              QString* description) const;
    // As GetCoverArtFromFrame, but hands the frame's bytes over instead of copying them; the
    // frame is empty afterwards. For readers that discard the tag once they have the picture.
    bool TakeCoverArtFromFrame(int index, QByteArray* picture, QString* mime, int* pictureType,
                               QString* description);
    bool SetCoverArtFrame(int index, const QByteArray& picture, const QString& mime,
                          int pictureType, const QString& description);
    int AddCoverArtFrame(const QByteArray& picture, const QString& mime, int pictureType,
                         const QString& description);
    void DeleteAllCoverArts();

    double DurationSeconds() const { return durationSeconds_; }

    QList<TWMATagFrame> Frames;
    QString FileName;
    qint64 FileSize = -1;
    QString FCodecInfo;
    QString FCodecDescription;
    bool Loaded = false;

private:
    double durationSeconds_ = 0;
    bool readOnly_ = false;
    QString lastError_;
};

// vaskelo-tool tags read FILE | tags write FILE --set KEY=VALUE... [--cover PICTURE]
// [--remove-cover]: the tag panel's fields of any supported format, as JSON or written back.
#include "base/FileErrors.h"
#include "base/RegularFile.h"
#include "tags/CoverArt.h"
#include "tags/TagFields.h"
#include "tool/Commands.h"
#include "tool/ToolArgs.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>

// Reads and writes the tag panel's fields for MP3, FLAC, Ogg, Opus and WMA files. Reading goes
// through readTagFieldSet and prints the fields, a summary of each picture and the stream info as
// indented JSON. When reading fails, the file's first bytes are checked so the message can say the
// file is not of its extension's format instead of repeating the reader's error. Writing gathers
// the --set pairs, an optional decoded cover and --remove-cover into one TagWriteRequest and hands
// it to writeTagFieldSet in a single call.
const ToolCommand kTagsReadCommand{
    QStringLiteral("tags read"),
    QStringLiteral("FILE"),
    QStringLiteral("Prints the tag panel's fields, the pictures and the length of an MP3, FLAC, "
                   "Ogg, Opus or WMA file as JSON."),
    {},
    1,
    1};

const ToolCommand kTagsWriteCommand{
    QStringLiteral("tags write"),
    QStringLiteral("FILE"),
    QStringLiteral("Writes fields and the front cover as the tag panel's save does; fields not "
                   "named keep their values."),
    {{QStringLiteral("set"), QStringLiteral("KEY=VALUE"),
      QStringLiteral("sets fields (title, artist, albumartist, album, year, track, genre, "
                     "comment, composer, copyright); an empty value removes the field"),
      true},
     {QStringLiteral("cover"), QStringLiteral("PICTURE"),
      QStringLiteral("a JPEG or PNG file that becomes the front cover")},
     {QStringLiteral("remove-cover"), QString(), QStringLiteral("removes every picture")}},
    1,
    1};

namespace {

// The format's name as the messages use it, by extension.
QString formatName(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("mp3"))
        return QStringLiteral("an MP3");
    if (ext == QLatin1String("flac"))
        return QStringLiteral("a FLAC");
    if (ext == QLatin1String("ogg"))
        return QStringLiteral("an Ogg");
    if (ext == QLatin1String("opus"))
        return QStringLiteral("an Opus");
    // Any extension other than the four above is named as WMA.
    return QStringLiteral("a WMA");
}

// True when the first bytes are those every file of the format starts with (FLAC may carry
// an ID3v2 tag in front). MP3 has no such mark; its frames are checked by the reader.
bool startsLikeItsFormat(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return true; // the reader's own message names the open problem
    // Sixteen bytes cover the longest mark checked, the 16-byte WMA one, as well as the 10-byte
    // ID3 header.
    QByteArray head = f.read(16);
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("flac")) {
        if (head.startsWith("ID3") && head.size() >= 10) {
            const auto b = [&](int i) { return qint64(uchar(head[i]) & 0x7F); };
            // The ID3v2 size in bytes 6 to 9 holds 7 bits per byte, so the top bit is masked off:
            // bytes 00 00 02 01 give 2<<7|1 = 257, and the FLAC mark is then expected at offset
            // 10+257 = 267.
            f.seek(10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9)));
            // A short read after the seek leaves fewer than four bytes, and the startsWith test
            // then fails.
            head = f.read(4);
        }
        return head.startsWith("fLaC");
    }
    if (ext == QLatin1String("ogg") || ext == QLatin1String("opus"))
        return head.startsWith("OggS");
    if (ext == QLatin1String("wma"))
        return head.startsWith(QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c"));
    // MP3 and any other extension pass here.
    return true;
}

int readCommand(const QString& path) {
    TagFieldSet set;
    QString error;
    const QFileInfo file(path);
    if (!file.exists()) {
        // A missing file is reported with the ENOENT cause before the reader is asked.
        toolError(QStringLiteral("tags read: %1: %2").arg(path, fileErrorCause(ENOENT)));
        return 1;
    }
    // Built up front because two failure paths below print it.
    const QString notItsFormat =
        QStringLiteral("tags read: %1: not %2 file").arg(path, formatName(path));
    if (!readTagFieldSet(path, &set, &error)) {
        // The format-mark message replaces the reader's error only for a regular file whose first
        // bytes are wrong; directories and readable-looking files keep the reader's own message.
        toolError(file.isFile() && !startsLikeItsFormat(path) ? notItsFormat : error);
        return 1;
    }
    // An MP3 reader finds no tag in any file; without a single audio frame it is no MP3.
    if (set.format == QLatin1String("mp3") && set.bitrateKbps <= 0) {
        toolError(notItsFormat);
        return 1;
    }
    QJsonObject fields;
    // Every key of tagFieldKeys is written, including ones the file lacks, so the output always
    // carries the same set of fields.
    for (const QString& key : tagFieldKeys())
        fields.insert(key, set.fields.value(key));
    QJsonArray pictures;
    for (const TagPicture& p : set.pictures) {
        QJsonObject o;
        o.insert(QStringLiteral("mime"), p.mime);
        o.insert(QStringLiteral("type"), p.type);
        o.insert(QStringLiteral("description"), p.description);
        // Pictures are reported by size and SHA-256 hex rather than by their bytes, which keeps
        // the JSON small and lets two covers be compared by hash.
        o.insert(QStringLiteral("size"), qint64(p.data.size()));
        o.insert(QStringLiteral("sha256"),
                 QString::fromLatin1(
                     QCryptographicHash::hash(p.data, QCryptographicHash::Sha256).toHex()));
        pictures.append(o);
    }
    QJsonObject info;
    info.insert(QStringLiteral("duration_seconds"), set.durationSeconds);
    info.insert(QStringLiteral("bitrate_kbps"), set.bitrateKbps);
    info.insert(QStringLiteral("vbr"), set.vbr);
    QJsonObject root;
    root.insert(QStringLiteral("format"), set.format);
    root.insert(QStringLiteral("fields"), fields);
    root.insert(QStringLiteral("pictures"), pictures);
    root.insert(QStringLiteral("info"), info);
    toolPrint(QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
    return 0;
}

bool readCover(const QString& file, TagPicture* cover) {
    // A cover must decode as a picture; a text file named .jpg is refused.
    QString error;
    // The loader's error is printed as it is, and a failure ends writeCommand before the file is
    // touched.
    if (!coverart::loadCoverFile(file, cover, &error)) {
        toolError(error);
        return false;
    }
    return true;
}

int writeCommand(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kTagsWriteCommand, args, &a))
        return *exit;
    const QString path = a.positional.first();
    TagWriteRequest req;
    req.removeCover = a.isSet(QStringLiteral("remove-cover"));
    if (a.isSet(QStringLiteral("cover"))) {
        TagPicture p;
        if (!readCover(a.value(QStringLiteral("cover")), &p))
            return 1;
        req.cover = p;
    }
    for (const QString& kv : a.values(QStringLiteral("set"))) {
        // With no '=', eq is -1, and eq < 1 rejects that case as well as an empty key such as
        // "=x". The key is lowercased and only the first '=' splits, so "Comment=a=b" sets comment
        // to "a=b", and "year=" gives the empty value that removes the field.
        const qsizetype eq = kv.indexOf(QLatin1Char('='));
        const QString key = kv.left(eq).toLower();
        if (eq < 1 || !tagFieldKeys().contains(key))
            return usageError(kTagsWriteCommand.name,
                              QStringLiteral("unknown field in \"%1\"").arg(kv));
        req.set.insert(key, kv.mid(eq + 1));
    }
    QString error;
    // The writer's error is printed without a command prefix.
    if (!writeTagFieldSet(path, req, &error)) {
        toolError(error);
        return 1;
    }
    return 0;
}

int readMain(const QStringList& args) {
    ToolArgs a;
    if (const auto exit = parseToolArgs(kTagsReadCommand, args, &a))
        return *exit;
    return readCommand(a.positional.first());
}

} // namespace

int runTags(const QStringList& args) {
    return runSubcommand(QStringLiteral("tags"),
                         QStringLiteral("Reads and writes the tags of audio files."),
                         {{&kTagsReadCommand, readMain}, {&kTagsWriteCommand, writeCommand}}, args);
}

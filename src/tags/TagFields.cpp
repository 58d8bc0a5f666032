/*
 * Dispatches the format-neutral tag record to the per-format readers and writers by the path's
 * lower-cased suffix. "Song.OGG" and "song.ogg" take the same route, and ".opus" shares the Ogg
 * code.
 */
#include "tags/TagFields.h"

#include "tags/ContentCheck.h"

#include <QFileInfo>

// A function-local static, so the list is built on the first call and every caller shares it.
const QStringList& tagFieldKeys() {
    static const QStringList keys = {QStringLiteral("title"),       QStringLiteral("artist"),
                                     QStringLiteral("albumartist"), QStringLiteral("album"),
                                     QStringLiteral("year"),        QStringLiteral("track"),
                                     QStringLiteral("genre"),       QStringLiteral("comment"),
                                     QStringLiteral("composer"),    QStringLiteral("copyright")};
    return keys;
}

namespace {

QString extensionOf(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

QString unsupported(const QString& path) {
    return QStringLiteral("%1: no tag format for this file type").arg(path);
}

} // namespace

bool readTagFieldSet(const QString& path, TagFieldSet* out, QString* error) {
    const QString ext = extensionOf(path);
    if (ext == QLatin1String("mp3"))
        return tagfields::readMp3(path, out, error);
    if (ext == QLatin1String("flac"))
        return tagfields::readFlac(path, out, error);
    if (ext == QLatin1String("ogg") || ext == QLatin1String("opus"))
        return tagfields::readOgg(path, out, error);
    if (ext == QLatin1String("wma"))
        return tagfields::readWma(path, out, error);
    // The message is produced only when the caller passes somewhere to put it.
    if (error)
        *error = unsupported(path);
    return false;
}

bool writeTagFieldSet(const QString& path, const TagWriteRequest& req, QString* error) {
    // This is checked before the extension, so its refusal applies even to file types that have no
    // tag format.
    if (tagcontent::isForeign(path, error))
        return false;
    const QString ext = extensionOf(path);
    if (ext == QLatin1String("mp3"))
        return tagfields::writeMp3(path, req, error);
    if (ext == QLatin1String("flac"))
        return tagfields::writeFlac(path, req, error);
    if (ext == QLatin1String("ogg") || ext == QLatin1String("opus"))
        return tagfields::writeOgg(path, req, error);
    if (ext == QLatin1String("wma"))
        return tagfields::writeWma(path, req, error);
    if (error)
        *error = unsupported(path);
    return false;
}

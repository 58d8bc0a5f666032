// vaskelo-tool tags read FILE | tags write FILE --set KEY=VALUE... [--cover PICTURE]
// [--remove-cover]: the tag panel's fields of any supported format, as JSON or written back.
#include "tags/CoverArt.h"
#include "tags/TagFields.h"
#include "tool/Commands.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

int usage() {
    toolError(QStringLiteral("usage: vaskelo-tool tags read FILE | tags write FILE "
                             "--set KEY=VALUE... [--cover PICTURE] [--remove-cover]"));
    return 2;
}

int readCommand(const QString& path) {
    TagFieldSet set;
    QString error;
    if (!readTagFieldSet(path, &set, &error)) {
        toolError(error);
        return 1;
    }
    QJsonObject fields;
    for (const QString& key : tagFieldKeys())
        fields.insert(key, set.fields.value(key));
    QJsonArray pictures;
    for (const TagPicture& p : set.pictures) {
        QJsonObject o;
        o.insert(QStringLiteral("mime"), p.mime);
        o.insert(QStringLiteral("type"), p.type);
        o.insert(QStringLiteral("description"), p.description);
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

int writeCommand(const QString& path, const QStringList& opts) {
    TagWriteRequest req;
    for (int i = 0; i < opts.size(); ++i) {
        const QString& o = opts.at(i);
        if (o == QLatin1String("--remove-cover")) {
            req.removeCover = true;
        } else if (o == QLatin1String("--cover")) {
            if (++i >= opts.size())
                return usage();
            TagPicture p;
            QString error;
            if (!coverart::loadCoverFile(opts.at(i), &p, &error)) {
                toolError(error);
                return 1;
            }
            req.cover = p;
        } else if (o == QLatin1String("--set")) {
            // One or more KEY=VALUE follow, up to the next option.
            bool any = false;
            while (i + 1 < opts.size() && !opts.at(i + 1).startsWith(QLatin1String("--"))) {
                const QString kv = opts.at(++i);
                const qsizetype eq = kv.indexOf(QLatin1Char('='));
                const QString key = kv.left(eq).toLower();
                if (eq < 1 || !tagFieldKeys().contains(key)) {
                    toolError(QStringLiteral("tags write: unknown field in \"%1\"").arg(kv));
                    return 2;
                }
                req.set.insert(key, kv.mid(eq + 1));
                any = true;
            }
            if (!any)
                return usage();
        } else {
            return usage();
        }
    }
    QString error;
    if (!writeTagFieldSet(path, req, &error)) {
        toolError(error);
        return 1;
    }
    return 0;
}

} // namespace

int runTags(const QStringList& args) {
    if (args.size() < 2)
        return usage();
    const QString& cmd = args.at(0);
    if (cmd == QLatin1String("read") && args.size() == 2)
        return readCommand(args.at(1));
    if (cmd == QLatin1String("write"))
        return writeCommand(args.at(1), args.mid(2));
    return usage();
}

#include "base/MimeAppsList.h"

#include <QList>

namespace mimeapps {

namespace {

const QByteArray kAddedGroup = "Added Associations";

struct Line {
    QByteArray text;  // without its line ending
    QByteArray end;   // "\n", "\r\n" or empty for a last line without one
    QByteArray group; // the section the line belongs to (empty before the first one)
    bool header = false;
};

QList<Line> splitLines(const QByteArray& content) {
    QList<Line> lines;
    QByteArray group;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype nl = content.indexOf('\n', start);
        Line l;
        if (nl < 0) {
            l.text = content.mid(start);
            start = content.size();
        } else {
            l.text = content.mid(start, nl - start);
            l.end = "\n";
            start = nl + 1;
            if (l.text.endsWith('\r')) {
                l.text.chop(1);
                l.end = "\r\n";
            }
        }
        const QByteArray t = l.text.trimmed();
        if (t.startsWith('[') && t.endsWith(']')) {
            group = t.mid(1, t.size() - 2);
            l.header = true;
        }
        l.group = group;
        lines.append(l);
    }
    return lines;
}

// The key of a "key=value" line; empty for comments, blanks, headers and anything else.
QByteArray keyOf(const Line& l) {
    if (l.header)
        return {};
    const QByteArray t = l.text.trimmed();
    if (t.isEmpty() || t.startsWith('#'))
        return {};
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0)
        return {};
    return t.left(eq).trimmed();
}

QList<QByteArray> entriesOf(const Line& l) {
    QList<QByteArray> out;
    const QByteArray value = l.text.mid(l.text.indexOf('=') + 1);
    for (const QByteArray& part : value.split(';')) {
        const QByteArray e = part.trimmed();
        if (!e.isEmpty())
            out.append(e);
    }
    return out;
}

// The line that decides the type's list: a later line for the same key overrides an earlier
// one, also across repeated sections, as desktop readers merge them.
qsizetype lastLineOf(const QList<Line>& lines, const QByteArray& key) {
    qsizetype found = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].group == kAddedGroup && keyOf(lines[i]) == key)
            found = i;
    }
    return found;
}

} // namespace

QStringList addedAssociations(const QByteArray& content, const QString& mimeType) {
    const QList<Line> lines = splitLines(content);
    const qsizetype i = lastLineOf(lines, mimeType.toUtf8());
    QStringList out;
    if (i >= 0) {
        for (const QByteArray& e : entriesOf(lines[i]))
            out.append(QString::fromUtf8(e));
    }
    return out;
}

QByteArray addAssociations(const QByteArray& content, const QStringList& mimeTypes,
                           const QString& desktopId) {
    QList<Line> lines = splitLines(content);
    const QByteArray id = desktopId.toUtf8();
    // New lines follow the file's own line ending.
    const QByteArray eol = content.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    QList<QByteArray> missing;
    for (const QString& type : mimeTypes) {
        const QByteArray key = type.toUtf8();
        const qsizetype i = lastLineOf(lines, key);
        if (i < 0) {
            if (!missing.contains(key))
                missing.append(key);
            continue;
        }
        if (entriesOf(lines[i]).contains(id))
            continue;
        QByteArray text = lines[i].text;
        while (!text.isEmpty() && (text.endsWith(' ') || text.endsWith('\t')))
            text.chop(1);
        if (!text.endsWith('=') && !text.endsWith(';'))
            text += ';';
        lines[i].text = text + id + ';';
    }

    if (!missing.isEmpty()) {
        // After the last entry of the first "Added Associations" section, so comments and
        // blank lines that lead into the next section stay where they are.
        qsizetype header = -1, insertAt = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].header && lines[i].group == kAddedGroup) {
                header = i;
                insertAt = i + 1;
                for (qsizetype j = i + 1; j < lines.size() && !lines[j].header; ++j) {
                    if (!keyOf(lines[j]).isEmpty())
                        insertAt = j + 1;
                }
                break;
            }
        }
        QList<Line> added;
        if (header < 0) {
            if (!lines.isEmpty() && lines.last().end.isEmpty())
                lines.last().end = eol;
            if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty())
                added.append(Line{QByteArray(), eol, QByteArray(), false});
            added.append(Line{"[" + kAddedGroup + "]", eol, kAddedGroup, true});
            insertAt = lines.size();
        } else if (lines[insertAt - 1].end.isEmpty()) {
            lines[insertAt - 1].end = eol;
        }
        for (const QByteArray& key : missing)
            added.append(Line{key + '=' + id + ';', eol, kAddedGroup, false});
        for (qsizetype k = 0; k < added.size(); ++k)
            lines.insert(insertAt + k, added[k]);
    }

    QByteArray out;
    out.reserve(content.size() + 64 * mimeTypes.size());
    for (const Line& l : lines)
        out += l.text + l.end;
    return out;
}

} // namespace mimeapps

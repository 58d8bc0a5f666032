/*
 * Reads and writes single keys of a line-based settings file, reading the whole file again at
 * every call. readLines turns the file into lines, and isSectionLine and splitKey parse one line
 * each. findValue returns the first matching key of a matching section, and writeValue edits the
 * line list and writes it back through safeWriteFile. The flag settingsReadOnly, set by
 * setSettingsReadOnly, makes every write fail before the file is touched. The public readers and
 * writers add inifile to the given folder and call these; values read pass through
 * repairUtf8AsLatin.
 */
#include "base/IniFile.h"

#include "base/FileErrors.h"
#include "base/Paths.h"
#include "base/RegularFile.h"
#include "base/SafeFile.h"
#include "base/TextCodec.h"
#include "base/Texts.h"

#include <QFile>
#include <cerrno>
#include <optional>
#include <unistd.h>

namespace {

// Shared by all writes in the process; only setSettingsReadOnly changes it.
bool settingsReadOnly = false;

// A settings file holds a few kilobytes. Anything far larger is not one, and reading it
// whole at every access would stall the program.
constexpr qint64 kMaxSettingsBytes = 1 << 20;

// The file's lines, and 0, or ENOENT when there is no file. Any other error number means the
// file exists but is no regular file we can read (EINVAL for a FIFO or a device, EACCES) or
// is too large (EFBIG): readers then see only defaults, and a write leaves it alone rather
// than replace what it could not read.
int readLines(const QString& fileName, QStringList* lines) {
    lines->clear();
    const QByteArray native = QFile::encodeName(fileName);
    const int fd = regularfile::openFd(native.constData());
    if (fd < 0)
        return errno == ENOTDIR ? ENOENT : errno;
    QFile f;
    // The descriptor is closed here by hand because the QFile only takes it over when open
    // succeeds.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return EIO;
    }
    // One byte past the limit is read, so an oversized file shows as EFBIG instead of being cut at
    // the limit unnoticed.
    const QByteArray bytes = f.read(kMaxSettingsBytes + 1);
    if (f.error() != QFileDevice::NoError)
        return EIO;
    if (bytes.size() > kMaxSettingsBytes)
        return EFBIG;
    QString text = textcodec::decodeLegacy(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // CRLF goes first; otherwise each CRLF would become two line breaks and an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    *lines = text.split(QLatin1Char('\n'));
    // A final line break leaves an empty last element. It is dropped so that each write does not
    // add another blank line at the end.
    if (!lines->isEmpty() && lines->last().isEmpty())
        lines->removeLast();
    return 0;
}

QStringList readLines(const QString& fileName) {
    QStringList lines;
    // Any error, including a file too large or unreadable, gives no lines, so every read falls
    // back to its default.
    readLines(fileName, &lines);
    return lines;
}

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// A name that reads back as itself: no line break, nothing that ends a section name or
// starts a value, no blanks at its ends (they are trimmed on reading).
bool validName(const QString& name, bool isSection) {
    // Example: " key", "[x" or ";x" is refused as a key, and "a]b" as a section.
    if (name.isEmpty() || name != name.trimmed() || hasLineBreak(name))
        return false;
    if (isSection)
        return !name.contains(QLatin1Char(']'));
    return !name.contains(QLatin1Char('=')) && !name.startsWith(QLatin1Char('[')) &&
           !name.startsWith(QLatin1Char(';'));
}

bool isSectionLine(const QString& line, QString* name) {
    const QString t = line.trimmed();
    // Text after the first ']' is ignored, and "[]" gives an empty name.
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')))
        return false;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool splitKey(const QString& line, QString* key, QString* value) {
    const QString t = line.trimmed();
    // Lines starting with ';' are comments; a line starting with '=' has no key and is skipped
    // too.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return true;
}

std::optional<QString> findValue(const QStringList& lines, const QString& section,
                                 const QString& key) {
    // The first matching key wins, searching every section of that name in file order.
    bool inSection = false;
    for (const QString& line : lines) {
        QString name;
        if (isSectionLine(line, &name)) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        if (inSection && splitKey(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            // Quotes are stripped only as a matching pair: 'a' gives a, while a value with
            // mismatched quotes stays as it is. An empty value comes back as empty text, not as
            // missing.
            if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) ||
                                  (v.startsWith('\'') && v.endsWith('\''))))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return std::nullopt;
}

bool writeValue(const QString& fileName, const QString& section, const QString& key,
                const QString& value, QString* error) {
    const auto refuse = [&](const QString& cause) {
        if (error)
            *error = tx(Tx::CannotWrite).arg(fileName, cause);
        return false;
    };
    if (settingsReadOnly)
        return refuse(tx(Tx::ReadOnlyFile));
    // A line break would end the entry and start another one: a folder name could set any key.
    if (hasLineBreak(value))
        return refuse(tx(Tx::LineBreakInValue));
    if (!validName(section, true) || !validName(key, false))
        return refuse(tx(Tx::InvalidSettingsName));
    QStringList lines;
    // A file that exists but could not be read is left alone instead of being replaced by one
    // holding only the new entry; a missing file is created.
    if (const int e = readLines(fileName, &lines); e != 0 && e != ENOENT)
        return refuse(fileErrorCause(e));
    const QString entry = key + QLatin1Char('=') + value;
    // lastInSection starts at the header, so a section with no keys gets the new entry right below
    // it.
    int sectionStart = -1;
    int lastInSection = -1;
    bool done = false;
    for (int i = 0; i < lines.size() && !done; ++i) {
        QString name;
        if (isSectionLine(lines[i], &name)) {
            // Only the first section of that name is edited; the scan stops at the next header.
            if (sectionStart >= 0)
                break;
            if (name.compare(section, Qt::CaseInsensitive) == 0)
                sectionStart = lastInSection = i;
            continue;
        }
        if (sectionStart < 0)
            continue;
        QString k;
        if (splitKey(lines[i], &k, nullptr)) {
            lastInSection = i;
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                // The key keeps its spelling from the file, but blanks around the key and value on
                // that line are not kept.
                lines[i] = k + QLatin1Char('=') + value;
                done = true;
            }
        }
    }
    if (!done) {
        if (sectionStart >= 0) {
            // The entry goes after the last key line of the section, so comments and blank lines
            // trailing it stay below.
            lines.insert(lastInSection + 1, entry);
        } else {
            // A blank line separates the new section unless the file already ends with one.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(entry);
        }
    }
    // A crash or a full disk must never leave a half-written settings file behind.
    const QByteArray bytes = textcodec::encodeLegacy(lines.join(QLatin1Char('\n')) + '\n');
    // Lines are joined with plain LF and end in one, so a CRLF file is written back with LF
    // endings.
    return safeWriteFile(fileName, bytes, error);
}

} // namespace

void setSettingsReadOnly(bool on) {
    settingsReadOnly = on;
}

QString repairUtf8AsLatin(const QString& s) {
    // Without that character nothing can match, so the string comes back untouched. Example: 0xC3
    // followed by 164 (228 - 64) becomes 228.
    if (!s.contains(QChar(0xC3)))
        return s;
    QString r = s;
    for (int c = 161; c <= 255; ++c) {
        const QString pair = QString(QChar(0xC3)) + QChar(char16_t(c - 64));
        r.replace(pair, QString(QChar(char16_t(c))), Qt::CaseSensitive);
    }
    return r;
}

QString ReadIniFileString(const QString& path, const QString& section, const QString& key,
                          const QString& def) {
    const auto v = findValue(readLines(path + inifile), section, key);
    // The default goes through the repair as well.
    return repairUtf8AsLatin(v ? *v : def);
}

void writeIniFileString(const QString& path, const QString& section, const QString& key,
                        const QString& value) {
    // The outcome is dropped; writeIniValue returns it along with the cause.
    writeValue(path + inifile, section, key, value, nullptr);
}

int ReadIniFileInt(const QString& path, const QString& section, const QString& key, int def) {
    const auto v = findValue(readLines(path + inifile), section, key);
    if (!v)
        return def;
    bool ok = false;
    int n = v->toInt(&ok, 10);
    // Base 10 fails on a prefix, so "0x1F" then parses as 31 and "$FF" as 255. Anything else
    // unparseable, like "12abc", gives def.
    if (!ok && (v->startsWith(QLatin1String("0x"), Qt::CaseInsensitive)))
        n = v->mid(2).toInt(&ok, 16);
    else if (!ok && v->startsWith(QLatin1Char('$')))
        n = v->mid(1).toInt(&ok, 16);
    return ok ? n : def;
}

bool writeIniFileInt(const QString& path, const QString& section, const QString& key, int value) {
    return writeValue(path + inifile, section, key, QString::number(value), nullptr);
}

bool writeIniValue(const QString& path, const QString& section, const QString& key,
                   const QString& value, QString* error) {
    return writeValue(path + inifile, section, key, value, error);
}

std::optional<QString> readIniValue(const QString& path, const QString& section,
                                    const QString& key) {
    const auto v = findValue(readLines(path + inifile), section, key);
    if (!v)
        return std::nullopt;
    return repairUtf8AsLatin(*v);
}

QString iniString(const QString& section, const QString& key, const QString& def) {
    // path and inifile are joined by plain concatenation, so iniPath must end with a separator for
    // the file to land inside that folder.
    return ReadIniFileString(iniPath, section, key, def);
}
int iniInt(const QString& section, const QString& key, int def) {
    return ReadIniFileInt(iniPath, section, key, def);
}
void setIniString(const QString& section, const QString& key, const QString& value) {
    writeIniFileString(iniPath, section, key, value);
}
bool setIniInt(const QString& section, const QString& key, int value) {
    return writeIniFileInt(iniPath, section, key, value);
}

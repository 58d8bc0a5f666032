#include "base/IniFile.h"

#include "base/Paths.h"
#include "base/SafeFile.h"
#include "base/TextCodec.h"

#include <QFile>
#include <optional>

namespace {

bool settingsReadOnly = false;

QStringList readLines(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = textcodec::decodeLegacy(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isSectionLine(const QString& line, QString* name) {
    const QString t = line.trimmed();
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
    bool inSection = false;
    for (const QString& line : lines) {
        QString name;
        if (isSectionLine(line, &name)) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        if (inSection && splitKey(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) ||
                                  (v.startsWith('\'') && v.endsWith('\''))))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return std::nullopt;
}

bool writeValue(const QString& fileName, const QString& section, const QString& key,
                const QString& value) {
    if (settingsReadOnly)
        return false;
    QStringList lines = readLines(fileName);
    const QString entry = key + QLatin1Char('=') + value;
    int sectionStart = -1;
    int lastInSection = -1;
    bool done = false;
    for (int i = 0; i < lines.size() && !done; ++i) {
        QString name;
        if (isSectionLine(lines[i], &name)) {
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
                lines[i] = k + QLatin1Char('=') + value;
                done = true;
            }
        }
    }
    if (!done) {
        if (sectionStart >= 0) {
            lines.insert(lastInSection + 1, entry);
        } else {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(entry);
        }
    }
    // A crash or a full disk must never leave a half-written settings file behind.
    const QByteArray bytes = textcodec::encodeLegacy(lines.join(QLatin1Char('\n')) + '\n');
    return safeWriteFile(fileName, bytes, nullptr);
}

} // namespace

void setSettingsReadOnly(bool on) {
    settingsReadOnly = on;
}

QString repairUtf8AsLatin(const QString& s) {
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
    return repairUtf8AsLatin(v ? *v : def);
}

void writeIniFileString(const QString& path, const QString& section, const QString& key,
                        const QString& value) {
    writeValue(path + inifile, section, key, value);
}

int ReadIniFileInt(const QString& path, const QString& section, const QString& key, int def) {
    const auto v = findValue(readLines(path + inifile), section, key);
    if (!v)
        return def;
    bool ok = false;
    int n = v->toInt(&ok, 10);
    if (!ok && (v->startsWith(QLatin1String("0x"), Qt::CaseInsensitive)))
        n = v->mid(2).toInt(&ok, 16);
    else if (!ok && v->startsWith(QLatin1Char('$')))
        n = v->mid(1).toInt(&ok, 16);
    return ok ? n : def;
}

bool writeIniFileInt(const QString& path, const QString& section, const QString& key, int value) {
    return writeValue(path + inifile, section, key, QString::number(value));
}

QString iniString(const QString& section, const QString& key, const QString& def) {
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

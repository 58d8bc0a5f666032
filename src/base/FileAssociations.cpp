/*
 * Registers a program as the handler for a list of audio extensions inside the user's own XDG data
 * and config folders. RegisterFileAssociations turns each FileAssoc into a ProgId and its MIME
 * types through RegisterSingleAssoc, collecting them in an AssociationPlan. It then reads
 * mimeapps.list and writes, in order, the type definition (only when the plan holds a self-defined
 * type), the desktop entry and the merged mimeapps.list, stopping at the first failure. Files
 * whose bytes would not change are not rewritten. The refresh tools run last and can only add
 * warnings.
 */
#include "base/FileAssociations.h"

#include "base/FileErrors.h"
#include "base/MimeAppsList.h"
#include "base/ProcessRunner.h"
#include "base/RegularFile.h"
#include "base/SafeFile.h"
#include "base/Texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

namespace {

// Types the shared MIME database has no name for; resources/desktop/vaskelo-mime.xml
// defines them.
const QStringList kOwnTypes = {QStringLiteral("audio/x-alac"), QStringLiteral("audio/x-adx")};

// A mimeapps.list larger than this is not a hand-written list; it is not loaded.
constexpr qint64 kMaxMimeAppsSize = 4 * 1024 * 1024;

// The folder below which "applications/" and "mime/" are placed; on Linux usually ~/.local/share.
QString dataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// The folder that holds mimeapps.list.
QString configHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// The user's mimeapps.list as bytes; a missing file is an empty list. Anything that cannot be
// read whole (unreadable, not a regular file, too large) is an error: such a file is never
// replaced, or the user's own entries in it would be lost.
bool readMimeApps(const QString& path, QByteArray* content, QString* error) {
    content->clear();
    const QFileInfo info(path);
    // A dangling symbolic link is not treated as missing; it goes on to the open below, where it
    // fails and is reported instead of being replaced.
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile f;
    // The descriptor is handed to QFile, which closes it itself because of AutoCloseHandle.
    const int fd = regularfile::openFd(QFile::encodeName(path).constData());
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = tx(Tx::AssociationCannotRead).arg(path, fileErrorCause(errno));
        return false;
    }
    // Checked before readAll, so an oversized file is never loaded into memory; EFBIG reads as
    // "file too large".
    if (f.size() > kMaxMimeAppsSize) {
        *error = tx(Tx::AssociationCannotRead).arg(path, fileErrorCause(EFBIG));
        return false;
    }
    *content = f.readAll();
    // A short or failed read counts as EIO, so a partly read list is never merged and written
    // back.
    if (f.error() != QFileDevice::NoError || content->size() != f.size()) {
        *error = tx(Tx::AssociationCannotRead).arg(path, fileErrorCause(EIO));
        return false;
    }
    return true;
}

bool writeIfChanged(const QString& path, const QByteArray& bytes, QString* error) {
    // A FIFO or device under our name would block the write or swallow it.
    const QFileInfo info(path);
    // Checked before the old content is read, so a FIFO is never opened for reading. EINVAL reads
    // as "not a regular file".
    if ((info.exists() || info.isSymLink()) && !regularfile::isRegular(path)) {
        *error = fileWriteError(path, EINVAL);
        return false;
    }
    // Unchanged files are left alone, so a second registration writes nothing.
    QFile old(path);
    // The size is compared first, so a file of a different size is not read. If the open fails,
    // the code falls through to a normal write.
    if (info.isFile() && info.size() == bytes.size() && old.open(QIODevice::ReadOnly) &&
        old.readAll() == bytes)
        return true;
    // On a fresh account this creates folders such as applications/ or mime/packages/.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return safeWriteFile(path, bytes, error);
}

// Runs a desktop refresh tool when it is installed; a warning when it fails.
void refresh(const QString& program, const QStringList& args, QStringList* warnings) {
    // The tool is searched for on PATH; when it is absent, nothing runs and no warning is added.
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return;
    QByteArray output;
    int code = -1;
    try {
        // A tool that cannot be started becomes a warning instead of an exception leaving the
        // registration.
        code = RunWaitAndCaptureOutput(exe, args, &output);
    } catch (const ProcessError&) {
        code = -1;
    }
    // Any nonzero exit code, including the -1 above, adds a warning with the tool's trimmed
    // output.
    if (code != 0)
        warnings->append(tx(Tx::AssociationRefreshFailed)
                             .arg(program, QString::fromLocal8Bit(output).trimmed()));
}

// The icon: the program's own picture beside it (a build folder), else the icon theme's name
// that the installed package provides.
QString iconFor(const QString& exe) {
    // The path is built from the executable's own folder, as in a build tree.
    const QString own =
        QFileInfo(exe).absolutePath() + QStringLiteral("/icons/hicolor/256x256/apps/vaskelo.png");
    return QFileInfo(own).isFile() ? own : QStringLiteral("vaskelo");
}

} // namespace

const QList<FileAssoc>& vaskeloFileAssocs() {
    // Built once on the first call; the returned reference stays valid for the whole run.
    static const QList<FileAssoc> assocs = {
        {QStringLiteral(".mp3"), QStringLiteral("vaskelo MP3-Datei")},
        {QStringLiteral(".ogg"), QStringLiteral("Vaskelo OGG-Datei")},
        {QStringLiteral(".flac"), QStringLiteral("Vaskelo FLAC-Datei")},
        {QStringLiteral(".wav"), QStringLiteral("Vaskelo WAV-Datei")},
        {QStringLiteral(".wma"), QStringLiteral("Vaskelo WMA-Datei")},
        {QStringLiteral(".mpc"), QStringLiteral("Vaskelo MPC-Datei")},
        {QStringLiteral(".tta"), QStringLiteral("Vaskelo TTA-Datei")},
        {QStringLiteral(".midi"), QStringLiteral("Vaskelo MIDI-Datei")},
        {QStringLiteral(".ac3"), QStringLiteral("Vaskelo AC3-Datei")},
        {QStringLiteral(".alac"), QStringLiteral("Vaskelo ALAC-Datei")},
        {QStringLiteral(".adx"), QStringLiteral("Vaskelo ADX-Datei")},
        {QStringLiteral(".mp4"), QStringLiteral("Vaskelo MP4-Datei")},
        {QStringLiteral(".aac"), QStringLiteral("Vaskelo AAC-Datei")},
        {QStringLiteral(".ape"), QStringLiteral("Vaskelo APE-Datei")},
        {QStringLiteral(".opus"), QStringLiteral("Vaskelo OPUS-Datei")},
    };
    return assocs;
}

// " mp3 " gives ".mp3", ".ogg" stays as it is, and blank input gives an empty string.
QString NormalizeExtension(const QString& Ext) {
    const QString e = Ext.trimmed();
    if (e.isEmpty() || e.startsWith(QLatin1Char('.')))
        return e;
    return QLatin1Char('.') + e;
}

// The case is kept: the prefix "Vaskelo." with "FLAC" gives "Vaskelo.FLAC".
QString MakeProgId(const QString& Prefix, const QString& Ext) {
    QString p = Prefix.trimmed();
    if (p.endsWith(QLatin1Char('.')))
        p.chop(1);
    const QString e = NormalizeExtension(Ext).mid(1);
    return p.isEmpty() ? e : p + QLatin1Char('.') + e;
}

QStringList mimeTypesForExtension(const QString& Ext) {
    // Several extensions share a type; .ogg and .opus both list audio/ogg.
    static const QList<QPair<QString, QStringList>> table = {
        {QStringLiteral(".mp3"), {QStringLiteral("audio/mpeg")}},
        {QStringLiteral(".ogg"),
         {QStringLiteral("audio/ogg"), QStringLiteral("audio/x-vorbis+ogg")}},
        {QStringLiteral(".flac"), {QStringLiteral("audio/flac")}},
        {QStringLiteral(".wav"), {QStringLiteral("audio/x-wav")}},
        {QStringLiteral(".wma"), {QStringLiteral("audio/x-ms-wma")}},
        {QStringLiteral(".mpc"), {QStringLiteral("audio/x-musepack")}},
        {QStringLiteral(".tta"), {QStringLiteral("audio/x-tta")}},
        {QStringLiteral(".midi"), {QStringLiteral("audio/midi")}},
        {QStringLiteral(".ac3"), {QStringLiteral("audio/ac3")}},
        {QStringLiteral(".alac"), {QStringLiteral("audio/x-alac")}},
        {QStringLiteral(".adx"), {QStringLiteral("audio/x-adx")}},
        {QStringLiteral(".mp4"), {QStringLiteral("video/mp4"), QStringLiteral("audio/mp4")}},
        {QStringLiteral(".aac"), {QStringLiteral("audio/aac")}},
        {QStringLiteral(".ape"), {QStringLiteral("audio/x-ape")}},
        {QStringLiteral(".opus"),
         {QStringLiteral("audio/x-opus+ogg"), QStringLiteral("audio/ogg")}},
    };
    // Lowercased, so "MP3" and ".Mp3" both find audio/mpeg.
    const QString e = NormalizeExtension(Ext).toLower();
    for (const auto& [ext, types] : table) {
        if (ext == e)
            return types;
    }
    return {};
}

bool isOwnMimeType(const QString& mimeType) {
    return kOwnTypes.contains(mimeType);
}

// The order of the first appearance is kept and repeats are dropped. The fifteen entries list
// eighteen types, and audio/ogg appears twice, so the result has seventeen.
QStringList associationMimeTypes() {
    QStringList out;
    for (const FileAssoc& a : vaskeloFileAssocs()) {
        for (const QString& t : mimeTypesForExtension(a.Ext)) {
            if (!out.contains(t))
                out.append(t);
        }
    }
    return out;
}

QString desktopIdForPrefix(const QString& Prefix) {
    QString p = Prefix.trimmed();
    if (p.endsWith(QLatin1Char('.')))
        p.chop(1);
    // A desktop file name holds letters, digits, "-", "_" and "." only.
    QString id;
    // "My App 2." loses its dot, becomes "my app 2" and then "myapp2" without the spaces, giving
    // "myapp2.desktop".
    for (const QChar c : p.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit() ||
            c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.'))
            id += c;
    }
    // A prefix with no accepted character, such as an empty one, falls back to this name.
    if (id.isEmpty())
        id = QStringLiteral("vaskelo");
    return id + QStringLiteral(".desktop");
}

QString desktopExecArgument(const QString& exePath) {
    // A path /x/a$b becomes "/x/a\\$b" in the file: one backslash from the quoting and a second
    // from the string escaping below.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : exePath) {
        // A path with a control character gives an empty result; RegisterFileAssociations then
        // stops before writing anything.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
        // Inside a quoted argument these four take a backslash; "%" is doubled as a field
        // code would be read otherwise.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // "%" becomes "%%", so a path such as /x/100%F is not read as a field code.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The entry's string escapes come on top: each backslash is written twice.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

QByteArray desktopEntryText(const QString& exePath, const QString& icon,
                            const QStringList& mimeTypes) {
    QString t = QStringLiteral("[Desktop Entry]\n"
                               "Type=Application\n"
                               "Name=Vaskelo\n"
                               "GenericName=Audio Workstation\n"
                               "GenericName[de]=Audio-Arbeitsplatz\n"
                               "Comment=Play, record, cut, convert and tag audio files\n"
                               "Comment[de]=Audiodateien abspielen, aufnehmen, schneiden, "
                               "konvertieren und taggen\n");
    // "%F" lets the launcher pass several selected files as separate arguments.
    t += QStringLiteral("Exec=") + desktopExecArgument(exePath) + QStringLiteral(" %F\n");
    QString escapedIcon = icon;
    // Only backslashes are escaped in the icon value; it gets no Exec-style quoting.
    escapedIcon.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t += QStringLiteral("Icon=") + escapedIcon + QLatin1Char('\n');
    t += QStringLiteral("Terminal=false\n"
                        "Categories=AudioVideo;Audio;Player;Recorder;\n");
    // Each type, the last one included, is ended by ";" as the list format requires.
    t += QStringLiteral("MimeType=") + mimeTypes.join(QLatin1Char(';')) + QStringLiteral(";\n");
    return t.toUtf8();
}

void RegisterSingleAssoc(const QString& AProgId, const QString& AExtension,
                         const QString& /*ADescription*/, const QString& /*AExe*/,
                         AssociationPlan* plan) {
    // "mp3" and ".mp3" give the same types. An extension with no known type still adds its ProgId
    // but no type.
    const QString e = NormalizeExtension(AExtension);
    if (e.isEmpty())
        return;
    // A FileAssoc given twice adds its ProgId twice, but its types only once.
    plan->progIds.append(AProgId);
    for (const QString& t : mimeTypesForExtension(e)) {
        if (!plan->mimeTypes.contains(t))
            plan->mimeTypes.append(t);
    }
}

AssociationResult RegisterFileAssociations(const QString& AProgIdPrefix,
                                           const QList<FileAssoc>& AFileAssocs,
                                           const QString& AExePath) {
    AssociationResult r;
    // An empty path stands for the running executable.
    r.exe = AExePath.isEmpty() ? QCoreApplication::applicationFilePath() : AExePath;
    if (!QFileInfo(r.exe).isFile()) {
        r.status = AssociationResult::ProgramMissing;
        r.errors.append(tx(Tx::AssociationProgramMissing).arg(r.exe));
        return r;
    }
    // Absolute, so the Exec line works whatever folder the launcher starts from.
    r.exe = QFileInfo(r.exe).absoluteFilePath();
    const QString exec = desktopExecArgument(r.exe);
    // The status stays at its default, Failed.
    if (exec.isEmpty()) {
        r.errors.append(tx(Tx::AssociationProgramName).arg(r.exe));
        return r;
    }

    AssociationPlan plan;
    for (const FileAssoc& a : AFileAssocs)
        RegisterSingleAssoc(MakeProgId(AProgIdPrefix, a.Ext), a.Ext, a.Description, r.exe, &plan);
    r.progIds = plan.progIds;
    r.mimeTypes = plan.mimeTypes;

    const QString apps = dataHome() + QStringLiteral("/applications/");
    // The prefix "Vaskelo" gives ".../applications/vaskelo.desktop".
    const QString desktopId = desktopIdForPrefix(AProgIdPrefix);
    r.desktopFile = apps + desktopId;
    r.mimeAppsFile = configHome() + QStringLiteral("/mimeapps.list");

    // Read before anything is written, so an unreadable list stops the registration whole.
    QByteArray oldList;
    QString error;
    if (!readMimeApps(r.mimeAppsFile, &oldList, &error)) {
        r.errors.append(error);
        return r;
    }

    // True when the plan holds audio/x-alac or audio/x-adx.
    bool ownTypes = false;
    for (const QString& t : plan.mimeTypes)
        ownTypes = ownTypes || isOwnMimeType(t);
    const QString mimeXml = dataHome() + QStringLiteral("/mime/packages/vaskelo.xml");
    if (ownTypes) {
        // The definition comes from the compiled-in Qt resource and is stored as
        // mime/packages/vaskelo.xml.
        QFile res(QStringLiteral(":/desktop/vaskelo-mime.xml"));
        if (!res.open(QIODevice::ReadOnly) || !writeIfChanged(mimeXml, res.readAll(), &error)) {
            r.errors.append(error);
            return r;
        }
    }
    // Written before mimeapps.list, so the list is never changed unless the entry it names was
    // written first.
    if (!writeIfChanged(r.desktopFile, desktopEntryText(r.exe, iconFor(r.exe), plan.mimeTypes),
                        &error)) {
        r.errors.append(error);
        return r;
    }
    const QByteArray newList = mimeapps::addAssociations(oldList, plan.mimeTypes, desktopId);
    // The list is rewritten only when the merge changed its bytes, so a second registration leaves
    // it untouched.
    if (newList != oldList) {
        // The config folder may not exist yet on a fresh account.
        QDir().mkpath(configHome());
        if (!safeWriteFile(r.mimeAppsFile, newList, &error)) {
            r.errors.append(error);
            return r;
        }
    }
    // Set before the refresh steps, so a failed refresh leaves the result Registered with
    // warnings.
    r.status = AssociationResult::Registered;

    // The MIME database is rebuilt only when the type definition was part of this registration.
    if (ownTypes)
        refresh(QStringLiteral("update-mime-database"), {dataHome() + QStringLiteral("/mime")},
                &r.warnings);
    refresh(QStringLiteral("update-desktop-database"), {apps}, &r.warnings);
    return r;
}

QString associationResultText(const AssociationResult& result) {
    QStringList lines;
    if (result.status == AssociationResult::Registered)
        lines.append(tx(Tx::AssociationDone).arg(result.progIds.size()).arg(result.desktopFile));
    lines += result.errors;
    lines += result.warnings;
    // Errors and warnings follow the success line; the text is empty when there is nothing to
    // report.
    return lines.join(QLatin1Char('\n'));
}

AssociationResult registerProgramFileTypes() {
    return RegisterFileAssociations(QString::fromLatin1(kProgIdPrefix), vaskeloFileAssocs(),
                                    QString());
}

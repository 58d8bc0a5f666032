/*
 * Shows a path in a file manager by trying three ways in order and stopping at the first that
 * works: the external program from externalFileManagerCall, then the FileManager1 D-Bus call, then
 * the folder itself opened with the default handler, which selects nothing.
 */
#include "playlist/u_OpenFolder.h"

#include "base/Paths.h"
#include "playlist/PlaylistEditor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {

bool showOverDBus(const char* method, const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QString::fromLatin1(method));
    // FileManager1 takes a list of URIs and a startup id, which is left empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks for at most 3000 ms; an error reply or a timeout falls through to the next way.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void show(const char* method, const QString& target, const QString& folder) {
    const FileManagerCall ext = externalFileManagerCall(target);
    if (!ext.program.isEmpty() && QProcess::startDetached(ext.program, ext.args))
        return;
    if (showOverDBus(method, target))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

void switchToFile(const QString& name, const QString& folder) {
    show("ShowItems", joinPath(folder.trimmed(), name.trimmed()), folder.trimmed());
}

void openFolder(const QString& folder) {
    show("ShowFolders", folder, folder);
}

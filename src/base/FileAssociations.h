// Registering the program as a handler for its audio file types in the user's desktop: a
// desktop entry that opens the program with the files, the program added to the user's
// mimeapps.list under "Added Associations" for each type (no default handler changes), a
// type definition for the extensions the desktop does not know, and a refresh of the desktop
// database. Files are written through the safe write path; nothing outside the user's own
// XDG folders is touched.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One file type to register: the extension with or without its dot and the name the desktop
// may show for it.
struct FileAssoc {
    QString Ext;
    QString Description;
};

// The handler-name prefix of the menu command.
inline constexpr char kProgIdPrefix[] = "Vaskelo";

// The fifteen types of the menu command "Dateien registrieren", in their order.
const QList<FileAssoc>& vaskeloFileAssocs();

// Trimmed, and with a leading "." when not empty.
QString NormalizeExtension(const QString& Ext);
// Prefix (trimmed, one trailing "." removed) + "." + the extension without its dot, or the
// extension alone when the prefix is empty: ".mp3" gives "Vaskelo.mp3".
QString MakeProgId(const QString& Prefix, const QString& Ext);

// The MIME types an extension stands for on a desktop; empty for an extension we do not know.
QStringList mimeTypesForExtension(const QString& Ext);
// The types we define ourselves because the desktop's shared database does not know them.
bool isOwnMimeType(const QString& mimeType);
// Every type of vaskeloFileAssocs(), in order, each once.
QStringList associationMimeTypes();

// The desktop entry's file name for a prefix: "vaskelo.desktop" for "Vaskelo".
QString desktopIdForPrefix(const QString& Prefix);
// The Exec line's program argument, quoted and escaped so that desktop launchers start
// exactly this file; empty when the path cannot be written into a desktop entry (line
// breaks, control characters).
QString desktopExecArgument(const QString& exePath);
// The whole desktop entry.
QByteArray desktopEntryText(const QString& exePath, const QString& icon,
                            const QStringList& mimeTypes);

// What the registration would write, collected entry by entry.
struct AssociationPlan {
    QStringList progIds;
    QStringList mimeTypes;
};

// Adds one type to the plan; an empty extension adds nothing.
void RegisterSingleAssoc(const QString& AProgId, const QString& AExtension,
                         const QString& ADescription, const QString& AExe, AssociationPlan* plan);

struct AssociationResult {
    enum Status { Registered, ProgramMissing, Failed };
    Status status = Failed;
    QString exe;           // the program the entry starts
    QString desktopFile;   // the entry written
    QString mimeAppsFile;  // the user's mimeapps.list
    QStringList progIds;   // one per registered extension
    QStringList mimeTypes; // every type the program was added for
    QStringList errors;    // whole messages in the current language
    QStringList warnings;  // refresh steps that failed after everything was written
};

// Registers the program for the types. exePath empty: the running program. A program file
// that does not exist registers nothing and refreshes nothing (ProgramMissing). A
// mimeapps.list that cannot be read is never replaced: nothing is written (Failed).
AssociationResult RegisterFileAssociations(const QString& AProgIdPrefix,
                                           const QList<FileAssoc>& AFileAssocs,
                                           const QString& AExePath);

// The message for a result, in the current language.
QString associationResultText(const AssociationResult& result);

// The menu command and the settings dialog: the running program for the fifteen types under
// the prefix "Vaskelo".
AssociationResult registerProgramFileTypes();

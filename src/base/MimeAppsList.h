// Adding a program to the "Added Associations" of a user's mimeapps.list. The file is edited
// as bytes: every line the user wrote stays exactly as it was (comments, odd sections, other
// encodings, CRLF endings); only the lines of the given types change or are added.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mimeapps {

// content with desktopId listed for every type under "Added Associations". A type that
// already lists the program is left alone, so a second run returns content unchanged. A line
// that lists other programs for the type gets desktopId appended; a type without a line gets
// a new one in the existing section, or in a new section at the end.
QByteArray addAssociations(const QByteArray& content, const QStringList& mimeTypes,
                           const QString& desktopId);

// The programs content lists for the type under "Added Associations", in order.
QStringList addedAssociations(const QByteArray& content, const QString& mimeType);

} // namespace mimeapps

// What the tag panel shows and saves, without the window: the texts of its fields for each
// tag format and for CD tracks, the save per format, the running title text and the
// panel's messages in both languages.
#pragma once

#include "tags/TagFields.h"

#include <QString>
#include <QStringList>

// The panel's fields as texts; an empty value is an empty field.
struct PanelFields {
    QString title;
    QString artist;
    QString albumArtist;
    QString album;
    QString year;
    QString track;
    QString genre;            // goes into entry 0 of the genre list
    bool selectGenre = false; // whether the genre box shows entry 0
    QString comment;
    QString length;  // read-only
    QString bitrate; // read-only
    QString vbr;     // the label beside the bitrate
    QString composer;
    QString copyright;

    bool operator==(const PanelFields&) const = default;
};

namespace tagpanel {

// The formats the panel edits, by the file's extension (any case); empty for others.
QString panelFormat(const QString& path);

// The fields of a file as the panel shows them.
PanelFields fieldsFromSet(const TagFieldSet& set);

// The fields of an audio CD track row: the row text carries the track number at characters
// 6-7 and the title from character 11; album, year and genre come from the disc's data.
// lengthBytes is the track's length in bytes of CD audio.
PanelFields cdTrackFields(const QString& rowText, const QString& album, const QString& year,
                          const QString& genre, qint64 lengthBytes);

// What a save writes for a format. The genre is the genre box's text, except for Ogg and
// Opus, where the panel writes back the file's own genre (genreEntry0).
TagWriteRequest saveRequest(const QString& format, const PanelFields& shown,
                            const QString& genreEntry0);

// The running title: "artist - title", either one alone, or the no-tag text.
QString runningText(const QString& artist, const QString& title);
// Artist and title of a file for the running title; false for files the panel does not edit.
bool readRunningTitle(const QString& path, QString* artist, QString* title);

// The panel's messages in the given language (1 German, 2 English).
QString loadErrorText(const QString& fileName, int language);
QString genreFileMissingText(const QString& genreFile, const QString& appPath);

// The genre file's lines in file order; false when it cannot be read, is not a regular file
// or is far too large for a genre list.
bool readGenreFile(const QString& path, QStringList* lines);

} // namespace tagpanel

// The settings store: four routines that open, read or write one key, and close the
// file each time, so a value written is visible to the next read at once.
// Sections and keys are matched without regard to letter case.
#pragma once

#include <QString>
#include <optional>

QString ReadIniFileString(const QString& path, const QString& section, const QString& key,
                          const QString& def);
void writeIniFileString(const QString& path, const QString& section, const QString& key,
                        const QString& value);
int ReadIniFileInt(const QString& path, const QString& section, const QString& key, int def);
bool writeIniFileInt(const QString& path, const QString& section, const QString& key, int value);

// The same write, saying why it failed: the file is no regular file or too large to be a
// settings file (it is left alone), the value holds a line break, the section or key is no
// name that reads back as itself, or the disk refused the write.
bool writeIniValue(const QString& path, const QString& section, const QString& key,
                   const QString& value, QString* error);
// The value as ReadIniFileString gives it, or nothing when the key is not there.
std::optional<QString> readIniValue(const QString& path, const QString& section,
                                    const QString& key);

// A run that only reads settings (the command-line tool): every write is refused and
// reported as failed, so no code path of the logic can change the user's settings file.
void setSettingsReadOnly(bool on);

// Turns UTF-8 letters that were read as single-byte text back into the letter:
// "Ã" followed by the character c - 64 becomes c, for c from 161 to 255.
QString repairUtf8AsLatin(const QString& s);

// Shorthands for the settings file of this run (iniPath + inifile).
QString iniString(const QString& section, const QString& key, const QString& def);
int iniInt(const QString& section, const QString& key, int def);
void setIniString(const QString& section, const QString& key, const QString& value);
bool setIniInt(const QString& section, const QString& key, int value);

// The settings store: four routines that open, read or write one key, and close the
// file each time, so a value written is visible to the next read at once.
// Sections and keys are matched without regard to letter case.
#pragma once

#include <QString>

QString ReadIniFileString(const QString& path, const QString& section, const QString& key,
                          const QString& def);
void writeIniFileString(const QString& path, const QString& section, const QString& key,
                        const QString& value);
int ReadIniFileInt(const QString& path, const QString& section, const QString& key, int def);
bool writeIniFileInt(const QString& path, const QString& section, const QString& key, int value);

// Turns UTF-8 letters that were read as single-byte text back into the letter:
// "Ã" followed by the character c - 64 becomes c, for c from 161 to 255.
QString repairUtf8AsLatin(const QString& s);

// Shorthands for the settings file of this run (iniPath + inifile).
QString iniString(const QString& section, const QString& key, const QString& def);
int iniInt(const QString& section, const QString& key, int def);
void setIniString(const QString& section, const QString& key, const QString& value);
bool setIniInt(const QString& section, const QString& key, int value);

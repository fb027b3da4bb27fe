#pragma once

#include <QString>
#include <QStringList>

#include "TextCodec.h"

// Config.ini as a profile file: "[section]" lines and "key=value" lines. Section and key names are
// matched without regard to letter case; values are read without the blanks around them. Every write
// goes straight to the file and keeps the other lines, the file's encoding (UTF-8 with or without
// BOM, GB18030 as Chinese Windows editors write it, UTF-16) and its line ends as they were. A file
// that could not be decoded is never written back.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QString& path);

    // Reads the file. A missing file is not an error (every key then takes its default); false with
    // errorString() when the file exists but cannot be read or decoded.
    bool load();
    const QString& path() const { return m_path; }
    const QString& errorString() const { return m_error; }
    bool exists() const;

    bool contains(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // Integer value; the default when the key is missing or not a number.
    int readInteger(const QString& section, const QString& key, int def = 0) const;

    // A value holding a line break is refused (it would turn into a line of its own).
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);

private:
    int findSection(const QString& section) const;          // line index of "[section]" or -1
    int findKey(int sectionLine, const QString& key) const; // line index of "key=" or -1
    bool save();

    QString m_path;
    QString m_error;
    QStringList m_lines;
    TextEncoding m_encoding = TextEncoding::Utf8;
    bool m_crlf = false;
    bool m_unreadable = false; // load failed: never write the file back
};

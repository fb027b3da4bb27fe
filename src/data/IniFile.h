#pragma once

#include <QString>
#include <QStringList>

// Config.ini as a profile file: "[section]" lines and "key=value" lines. Section and key names are
// matched without regard to letter case; values are kept exactly as written after the '=' (blanks
// included). Every write goes straight to the file and keeps the other lines as they were.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QString& path);

    // Reads the file. A missing file is not an error (every key then takes its default); false with
    // errorString() when the file exists but cannot be read.
    bool load();
    const QString& path() const { return m_path; }
    const QString& errorString() const { return m_error; }
    bool exists() const;

    bool contains(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // Integer value; the default when the key is missing or not a number.
    int readInteger(const QString& section, const QString& key, int def = 0) const;

    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);

private:
    int findSection(const QString& section) const;          // line index of "[section]" or -1
    int findKey(int sectionLine, const QString& key) const; // line index of "key=" or -1
    bool save();

    QString m_path;
    QString m_error;
    QStringList m_lines;
};

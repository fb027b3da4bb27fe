/*
 * Keeps a profile file as a list of raw lines, so each edit touches only the line it changes. load
 * decodes the file and splits it into lines. The lookups scan those lines for the section header
 * and then for the key below it. Each write edits the list in place and saves the whole list at
 * once through QSaveFile, reusing the encoding and line ends that load found. A failed load blocks
 * every later write.
 */
#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

IniFile::IniFile(const QString& path) : m_path(path) {}

bool IniFile::exists() const
{
    return QFileInfo::exists(m_path);
}

bool IniFile::load()
{
    // State is reset first, so a failed reload leaves no lines of an earlier file behind;
    // m_encoding is not reset, so a missing file is written in the default or the previous
    // encoding.
    m_lines.clear();
    m_error.clear();
    m_unreadable = false;
    QFileInfo fi(m_path);
    if (!fi.exists())
        return true;
    QFile f(m_path);
    if (fi.isDir() || !f.open(QIODevice::ReadOnly)) {
        m_error = fi.isDir() ? QStringLiteral("is a directory") : f.errorString();
        m_unreadable = true;
        return false;
    }
    const DecodedText decoded = decodeText(f.readAll(), true);
    if (!decoded.ok) {
        m_error = decoded.error;
        m_unreadable = true;
        return false;
    }
    m_encoding = decoded.encoding;
    QString text = decoded.text;
    // One CRLF anywhere makes the whole file be written back with CRLF; a lone CR is turned into a
    // line break as well.
    m_crlf = text.contains(QLatin1String("\r\n"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines = text.split(QLatin1Char('\n'));
    // A final line break leaves an empty last entry; it is dropped because save adds a line end
    // after the last line.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    return true;
}

int IniFile::findSection(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines.at(i).trimmed();
        // Blanks inside the brackets are ignored, so "[ Main ]" matches "main"; the first matching
        // header wins.
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))
            && t.mid(1, t.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::findKey(int sectionLine, const QString& key) const
{
    for (int i = sectionLine + 1; i < m_lines.size(); ++i) {
        const QString& line = m_lines.at(i);
        const QString t = line.trimmed();
        // The search ends at the next section header, so a key is only found within its own
        // section.
        if (t.startsWith(QLatin1Char('[')))
            break;
        if (t.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Requiring eq > 0 means a line that starts with '=' never matches a key; the first
        // matching line wins.
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    const int s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const int s = findSection(section);
    if (s < 0)
        return def;
    const int k = findKey(s, key);
    if (k < 0)
        return def;
    const QString& line = m_lines.at(k);
    // Everything after the first '=' is the value: "a = b = c" reads as "b = c".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    bool ok = false;
    // A missing key gives an empty text, which fails toInt and returns def, just as "12abc" does.
    const int v = readString(section, key).trimmed().toInt(&ok);
    return ok ? v : def;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
        m_error = QStringLiteral("%1 的值中不能有换行").arg(key);
        return false;
    }
    // After a failed load, m_lines holds none of the file's lines, so saving would replace the
    // file with only the new key.
    if (m_unreadable) {
        m_error = QStringLiteral("配置文件无法读取，不能写入：%1").arg(m_error);
        return false;
    }
    int s = findSection(section);
    if (s < 0) {
        // A blank line separates the new section from the line before it, unless that line is
        // already blank.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(key + QLatin1Char('=') + value);
        return save();
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        const QString& line = m_lines.at(k);
        // Everything up to and including '=' is kept, so the key's spelling and the blanks before
        // the value stay as written.
        m_lines[k] = line.left(line.indexOf(QLatin1Char('=')) + 1) + value;
        return save();
    }
    // Append after the section's last non-blank line.
    int insertAt = s + 1;
    // Blank lines at the end of a section stay between it and the next section; comment lines
    // count as non-blank, so the new key goes after them.
    for (int i = s + 1; i < m_lines.size() && !m_lines.at(i).trimmed().startsWith(QLatin1Char('[')); ++i)
        if (!m_lines.at(i).trimmed().isEmpty())
            insertAt = i + 1;
    m_lines.insert(insertAt, key + QLatin1Char('=') + value);
    return save();
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::save()
{
    // A file that holds a password is made readable by its owner only.
    bool holdsPassword = false;
    for (const QString& line : std::as_const(m_lines)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0
            && !line.mid(eq + 1).trimmed().isEmpty())
            holdsPassword = true;
    }
    // QSaveFile writes a temporary file and renames it over m_path on commit, so a failed write
    // leaves the old file as it was.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    const QString eol = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    f.write(encodeText(m_lines.join(eol) + eol, m_encoding));
    // The rights are set before commit so that the renamed file already carries them; a password
    // key with an empty value does not count.
    if (holdsPassword)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!f.commit()) {
        m_error = f.errorString();
        return false;
    }
    return true;
}

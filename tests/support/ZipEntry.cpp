/*
 * Reads one entry of a zip archive and writes whole archives through minizip, and builds the
 * smallest xlsx workbook a test needs from given sheet XML and shared strings. writeCraftedXlsx
 * assembles the parts as name/content pairs and hands them to writeZip, which deflates each one at
 * level 9.
 */
#include "ZipEntry.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <QFile>

// An archive that cannot be opened, a missing entry and an empty entry all give an empty array; a
// read error partway returns the bytes read so far.
QByteArray readZipEntry(const QString& zip, const char* entry)
{
    unzFile z = unzOpen(zip.toLocal8Bit().constData());
    if (!z)
        return {};
    QByteArray data;
    if (unzLocateFile(z, entry, 0) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
        char buf[8192];
        int n;
        // unzReadCurrentFile gives the byte count, 0 at the end and a negative value on error;
        // either of the last two ends the loop.
        while ((n = unzReadCurrentFile(z, buf, sizeof buf)) > 0)
            data.append(buf, n);
        unzCloseCurrentFile(z);
    }
    unzClose(z);
    return data;
}

bool writeZip(const QString& zip, const QList<QPair<QByteArray, QByteArray>>& entries)
{
    // APPEND_STATUS_CREATE writes a new archive at the path rather than adding to one.
    zipFile z = zipOpen64(QFile::encodeName(zip).constData(), APPEND_STATUS_CREATE);
    if (!z)
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        // Once any step fails, the && chain skips every later open, write and close, but the
        // archive is still closed below. Zip64 is asked for only for entries over 0xffffffff
        // bytes.
        ok = ok && zipOpenNewFileInZip64(z, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9,
                                         bytes.size() > 0xffffffffLL) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(z, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(z) == ZIP_OK;
    }
    return zipClose(z, nullptr) == ZIP_OK && ok;
}

bool writeCraftedXlsx(const QString& path, const QByteArray& sheetData, const QStringList& strings)
{
    // The spreadsheetml namespace is shared by the workbook, the sheet and the shared strings.
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    QList<QPair<QByteArray, QByteArray>> entries{
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns +
                                " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"}};
    // The shared-strings part is added only when strings are given. Cells refer to strings by
    // position, so their order matters; escaping keeps &, < and > as text.
    if (!strings.isEmpty()) {
        QByteArray sst = "<?xml version=\"1.0\"?><sst " + ns + ">";
        for (const QString& s : strings)
            sst += "<si><t>" + s.toHtmlEscaped().toUtf8() + "</t></si>";
        entries.append({"xl/sharedStrings.xml", sst + "</sst>"});
    }
    return writeZip(path, entries);
}

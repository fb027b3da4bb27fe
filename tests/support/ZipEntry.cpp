#include "ZipEntry.h"

#include <minizip/unzip.h>

QByteArray readZipEntry(const QString& zip, const char* entry)
{
    unzFile z = unzOpen(zip.toLocal8Bit().constData());
    if (!z)
        return {};
    QByteArray data;
    if (unzLocateFile(z, entry, 0) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
        char buf[8192];
        int n;
        while ((n = unzReadCurrentFile(z, buf, sizeof buf)) > 0)
            data.append(buf, n);
        unzCloseCurrentFile(z);
    }
    unzClose(z);
    return data;
}

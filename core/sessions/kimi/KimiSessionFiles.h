#pragma once

#include <QByteArray>
#include <QString>

namespace ferrolune {

// Kimi Code's name rules and the way its metadata files are reached: a link anywhere is refused,
// existence is judged without following one, and reads are charged to one byte budget per read.
class KimiSessionFiles
{
public:
    KimiSessionFiles() = delete;

    static bool kimiComponent(const QString& name);
    static bool kimiBucket(const QString& name);
    static bool kimiWorkspace(const QString& path);
    static void kimiRejectLink(const QString& path);
    static bool kimiPathExists(const QString& path);
    // Charges what it reads to `bytes`; throws KimiBudgetError when that would pass 8 MiB.
    static QByteArray kimiMetadataFile(const QString& path, qint64 limit, qint64& bytes);
};

} // namespace ferrolune

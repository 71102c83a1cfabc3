#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace ferrolune {

// The English text of every interface text, keyed by its exact Chinese template.
// The table is english-catalog.json beside this file, compiled into the binary.
class LuneEnglishCatalog
{
public:
    struct Row
    {
        QString key;
        QString english;
    };

    LuneEnglishCatalog() = delete;

    // The table as written, in its order (duplicates included, so they can be found).
    static const QList<Row>& rows();
    // Chinese template → English text; built once per process from rows().
    static const QHash<QString, QString>& values();
};

} // namespace ferrolune

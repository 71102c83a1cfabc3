/*
 * Loads the table of Chinese templates and English texts from the application's resources and
 * serves it as a list and as a lookup. values() is built from rows(), which calls loadRows() on
 * first use; both results then stay for the life of the process.
 */
#include "core/localization/LuneEnglishCatalog.h"

#include <QFile>
#include <QLoggingCategory>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

Q_LOGGING_CATEGORY(localizationLog, "ferrolune.core.localization")

QString fromJson(const nlohmann::json& value)
{
    // get throws for a value that is not a string, so loadRows() checks both cells first.
    return QString::fromStdString(value.get<std::string>());
}

// The table is part of the build; a damaged one leaves every text in Chinese
// rather than taking the application down.
QList<LuneEnglishCatalog::Row> loadRows()
{
    QFile file(u":/ferrolune/localization/english-catalog.json"_s);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(localizationLog, "English catalog missing from the resources");
        return {};
    }
    const QByteArray bytes = file.readAll();
    const auto table = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    // Text that does not parse gives a discarded value instead of an exception, and is caught here
    // too.
    if (!table.is_array()) {
        qCWarning(localizationLog, "English catalog is not a JSON array");
        return {};
    }
    QList<LuneEnglishCatalog::Row> rows;
    rows.reserve(qsizetype(table.size()));
    for (const auto& row : table) {
        if (!row.is_array() || row.size() != 2 || !row[0].is_string() || !row[1].is_string()) {
            qCWarning(localizationLog, "English catalog row is not a pair of strings");
            // One bad row empties the whole table, including the rows already read.
            return {};
        }
        rows.append({fromJson(row[0]), fromJson(row[1])});
    }
    return rows;
}

} // namespace

const QList<LuneEnglishCatalog::Row>& LuneEnglishCatalog::rows()
{
    static const QList<Row> table = loadRows();
    return table;
}

const QHash<QString, QString>& LuneEnglishCatalog::values()
{
    static const QHash<QString, QString> dictionary = [] {
        QHash<QString, QString> built;
        built.reserve(rows().size());
        // insert replaces an earlier entry, so the last of several rows with the same key wins.
        for (const auto& row : rows())
            built.insert(row.key, row.english);
        return built;
    }();
    return dictionary;
}

} // namespace ferrolune

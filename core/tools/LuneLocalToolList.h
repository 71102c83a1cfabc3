#pragma once

#include "core/localization/LuneL.h"
#include "core/storage/LuneLocalToolRepository.h"
#include "core/tools/LuneLocalToolValidation.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <exception>
#include <optional>

namespace ferrolune {

// The message of a failure as the local tools show it; anything that is not a
// LuneLocalToolError counts as unavailable.
QString luneLocalToolMessage(const std::exception& failure);

// One saved list of quick commands or terminal workspaces: loaded only when it keeps the
// document's rules, saved by adding or replacing one record. Every operation answers the
// message of its failure, or nothing.
template <typename Record> class LuneLocalToolList
{
public:
    explicit LuneLocalToolList(const QString& path) : m_repository(path) {}

    const QList<Record>& records() const { return m_records; }
    bool ready() const { return m_ready; }

    // On failure the records loaded before stay, and saves are refused until a load succeeds.
    std::optional<QString> reload()
    {
        try {
            QList<Record> loaded = m_repository.load({});
            if (!LuneLocalToolValidation::validDocument(loaded))
                throw LuneLocalToolError(LuneLocalToolError::Case::invalid);
            m_records = std::move(loaded);
            m_ready = true;
            m_loadFailure.reset();
        } catch (const std::exception& failure) {
            m_ready = false;
            m_loadFailure = luneLocalToolMessage(failure);
        }
        return m_loadFailure;
    }

    // `fillIn` answers an invalid record. A store that failed to load answers why it failed,
    // not a request to fix sound fields.
    std::optional<QString> save(const Record& record, const QString& fillIn)
    {
        if (!m_ready)
            return m_loadFailure.value_or(fillIn);
        if (!LuneLocalToolValidation::valid(record))
            return fillIn;
        QList<Record> next = m_records;
        const auto same = std::find_if(next.begin(), next.end(),
                                       [&record](const Record& stored) { return stored.id == record.id; });
        if (same != next.end()) {
            *same = record;
        } else {
            if (next.size() >= LuneLocalToolValidation::maximumRecords)
                return LuneL(QStringLiteral("最多保存 100 项（含已删除项）。"));
            next.append(record);
        }
        try {
            m_repository.save(next);
        } catch (const std::exception& failure) {
            return luneLocalToolMessage(failure);
        }
        m_records = std::move(next);
        return std::nullopt;
    }

private:
    QList<Record> m_records;
    LuneLocalToolRepository<QList<Record>> m_repository;
    bool m_ready = false;
    std::optional<QString> m_loadFailure;
};

} // namespace ferrolune

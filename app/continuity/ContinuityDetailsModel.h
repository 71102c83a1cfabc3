#pragma once

#include "app/continuity/ContinuityStoreModel.h"
#include "app/workbench/SessionWatch.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

namespace ferrolune {

// The details pane of one record: header, progress note, next steps, goal, decisions and the
// linked sessions, derived again on every published state. It watches the linked sessions so
// their Codex facts are published.
class ContinuityDetailsModel : public ferrolune::ContinuityStoreModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString recordId READ recordID WRITE setRecordID NOTIFY recordIDChanged)
    // title, stateLabel, stateTone, progressLine, progressHelp, lastProgress, evidence, evidenceHelp.
    Q_PROPERTY(QVariantMap header READ header NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(QStringList pendingItems READ pendingItems NOTIFY changed)
    Q_PROPERTY(QString goal READ goal NOTIFY changed)
    Q_PROPERTY(QStringList decisions READ decisions NOTIFY changed)
    Q_PROPERTY(int linkedCount READ linkedCount NOTIFY changed)
    // One map per linked id in the record's order: kind ("session" or "unavailable"), id,
    // title, provider, providerName, updateLine, codexLines, help.
    Q_PROPERTY(QVariantList linkedEntries READ linkedEntries NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    explicit ContinuityDetailsModel(QObject* parent = nullptr);
    ~ContinuityDetailsModel() override;
    Q_DISABLE_COPY_MOVE(ContinuityDetailsModel)
    const QString& recordID() const { return m_recordID; }
    void setRecordID(const QString& id);
    const QVariantMap& header() const { return m_header; }
    bool canEdit() const;
    QStringList pendingItems() const { return m_record ? m_record->pendingItems : QStringList(); }
    QString goal() const;
    QStringList decisions() const { return m_record ? m_record->decisions : QStringList(); }
    int linkedCount() const { return m_record ? int(m_record->sourceSessionIDs.size()) : 0; }
    const QVariantList& linkedEntries() const { return m_linked; }
    QVariantMap texts() const;

    // The linked entries of `record` as the state shows them.
    static QVariantList linkedEntries(const ContinuityRecord& record, const WorkbenchState& state);

    Q_INVOKABLE void openSession(const QString& id);

Q_SIGNALS:
    void recordIDChanged();

private:
    void refresh() override;
    void releaseStore() override;
    void watchLinked();
    QString m_recordID;
    std::optional<ContinuityRecord> m_record;
    QVariantMap m_header;
    QVariantList m_linked;
    QStringList m_watchedIDs;
    std::vector<std::unique_ptr<SessionWatch>> m_watches;
};

} // namespace ferrolune

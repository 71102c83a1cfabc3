#pragma once

#include "app/continuity/ContinuityStoreModel.h"
#include "app/workbench/SessionWatch.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

namespace ferrolune {

// The head of a record's details pane.
struct ContinuityDetailsHeader
{
    Q_GADGET
    QML_VALUE_TYPE(continuityDetailsHeader)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString stateLabel MEMBER stateLabel)
    Q_PROPERTY(QString stateTone MEMBER stateTone)
    Q_PROPERTY(QString progressLine MEMBER progressLine)
    Q_PROPERTY(QString progressHelp MEMBER progressHelp)
    Q_PROPERTY(QString lastProgress MEMBER lastProgress)
    Q_PROPERTY(QString evidence MEMBER evidence)
    Q_PROPERTY(QString evidenceHelp MEMBER evidenceHelp)

public:
    QString title;
    QString stateLabel;
    QString stateTone;
    QString progressLine;
    QString progressHelp;
    QString lastProgress;
    QString evidence;
    QString evidenceHelp;
};

// One linked id of a record: `kind` is "session", or "unavailable" when the store lacks it
// (then only `id` and `title` are set).
struct LinkedSessionEntry
{
    Q_GADGET
    QML_VALUE_TYPE(linkedSessionEntry)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(QString providerName MEMBER providerName)
    Q_PROPERTY(QString updateLine MEMBER updateLine)
    Q_PROPERTY(QStringList codexLines MEMBER codexLines)
    Q_PROPERTY(QString help MEMBER help)

public:
    QString kind;
    QString id;
    QString title;
    QString provider{};
    QString providerName{};
    QString updateLine{};
    QStringList codexLines{};
    QString help{};
};

// The details pane of one record: header, progress note, next steps, goal, decisions and the
// linked sessions, derived again on every published state. It watches the linked sessions so
// their Codex facts are published.
class ContinuityDetailsModel : public ferrolune::ContinuityStoreModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString recordId READ recordID WRITE setRecordID NOTIFY recordIDChanged)
    Q_PROPERTY(ferrolune::ContinuityDetailsHeader header READ header NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(QStringList pendingItems READ pendingItems NOTIFY changed)
    Q_PROPERTY(QString goal READ goal NOTIFY changed)
    Q_PROPERTY(QStringList decisions READ decisions NOTIFY changed)
    Q_PROPERTY(int linkedCount READ linkedCount NOTIFY changed)
    // In the record's order.
    Q_PROPERTY(QList<ferrolune::LinkedSessionEntry> linkedEntries READ linkedEntries NOTIFY changed)

public:
    explicit ContinuityDetailsModel(QObject* parent = nullptr);
    ~ContinuityDetailsModel() override;
    Q_DISABLE_COPY_MOVE(ContinuityDetailsModel)
    const QString& recordID() const { return m_recordID; }
    void setRecordID(const QString& id);
    const ContinuityDetailsHeader& header() const { return m_header; }
    bool canEdit() const;
    QStringList pendingItems() const { return m_record ? m_record->pendingItems : QStringList(); }
    QString goal() const;
    QStringList decisions() const { return m_record ? m_record->decisions : QStringList(); }
    int linkedCount() const { return m_record ? int(m_record->sourceSessionIDs.size()) : 0; }
    const QList<LinkedSessionEntry>& linkedEntries() const { return m_linked; }

    // The linked entries of `record` as the state shows them.
    static QList<LinkedSessionEntry> linkedEntries(const ContinuityRecord& record,
                                                   const WorkbenchState& state);

    Q_INVOKABLE void openSession(const QString& id);

Q_SIGNALS:
    void recordIDChanged();

private:
    void refresh() override;
    void releaseStore() override;
    void watchLinked();
    QString m_recordID;
    std::optional<ContinuityRecord> m_record;
    ContinuityDetailsHeader m_header;
    QList<LinkedSessionEntry> m_linked;
    QStringList m_watchedIDs;
    std::vector<std::unique_ptr<SessionWatch>> m_watches;
};

} // namespace ferrolune

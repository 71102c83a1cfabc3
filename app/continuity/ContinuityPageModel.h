#pragma once

#include "app/continuity/ContinuityRecordList.h"
#include "app/continuity/ContinuityStoreModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The continuity page: filter, header, record list, which of its four panes shows, and the two
// sheet states, keyed by record id. It writes only the filter and the record selection.
class ContinuityPageModel : public ferrolune::ContinuityStoreModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString filter READ filter NOTIFY changed)
    Q_PROPERTY(QStringList filterOptions READ filterOptions CONSTANT)
    Q_PROPERTY(QStringList filterLabels READ filterLabels NOTIFY changed)
    Q_PROPERTY(bool idleFilter READ idleFilter NOTIFY changed)
    Q_PROPERTY(QString headerCount READ headerCount NOTIFY changed)
    Q_PROPERTY(int columnWidth READ columnWidth NOTIFY changed)
    Q_PROPERTY(ferrolune::ContinuityRecordList* records READ records CONSTANT)
    Q_PROPERTY(QString currentRecordId READ currentRecordID NOTIFY currentRecordIDChanged)
    // "idle", "idleEmpty", "record" or "empty".
    Q_PROPERTY(QString pane READ pane NOTIFY paneChanged)
    Q_PROPERTY(QString idleEmptyDetail READ idleEmptyDetail NOTIFY changed)
    // Empty while the reminder inbox is usable.
    Q_PROPERTY(QString reminderError READ reminderError NOTIFY changed)
    Q_PROPERTY(QString editingRecordId READ editingRecordID NOTIFY sheetsChanged)
    Q_PROPERTY(QString schedulingRecordId READ schedulingRecordID NOTIFY sheetsChanged)

public:
    explicit ContinuityPageModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ContinuityPageModel)
    QString filter() const;
    QStringList filterOptions() const;
    QStringList filterLabels() const;
    bool idleFilter() const;
    QString headerCount() const;
    int columnWidth() const;
    ContinuityRecordList* records() { return &m_records; }
    const QString& currentRecordID() const { return m_currentID; }
    const QString& pane() const { return m_pane; }
    QString idleEmptyDetail() const;
    QString reminderError() const;
    const QString& editingRecordID() const { return m_editingID; }
    const QString& schedulingRecordID() const { return m_schedulingID; }

    Q_INVOKABLE void chooseFilter(const QString& option);
    Q_INVOKABLE void selectRecord(const QString& id);
    Q_INVOKABLE void reloadReminderInbox();
    // Another record replaces an open sheet; an empty id closes it.
    Q_INVOKABLE void editRecord(const QString& id);
    Q_INVOKABLE void scheduleRecord(const QString& id);

Q_SIGNALS:
    // Only when the value changed: the details pane is rebuilt on them.
    void currentRecordIDChanged();
    void paneChanged();
    void sheetsChanged();

private:
    void refresh() override;
    QString derivedPane() const;
    ContinuityRecordList m_records;
    QString m_currentID;
    QString m_pane = QStringLiteral("empty");
    QString m_editingID;
    QString m_schedulingID;
};

} // namespace ferrolune

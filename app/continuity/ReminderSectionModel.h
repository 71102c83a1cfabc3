#pragma once

#include "app/continuity/ContinuityStoreModel.h"

#include <QObject>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The reminder footer of the details pane: the reminder controls of the record's effective form
// for one instant, the reminder time line, the open button's target and the follow-up menu.
// The view's timer calls tick() every 60 s; published states re-evaluate at once.
class ReminderSectionModel : public ferrolune::ContinuityStoreModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString recordId READ recordID WRITE setRecordID NOTIFY recordIDChanged)
    // "unavailable", "handled", "due" or "hidden".
    Q_PROPERTY(QString controls READ controls NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    // Empty without a reminder time.
    Q_PROPERTY(QString reminderLine READ reminderLine NOTIFY changed)
    // The first linked id the store holds; empty when none.
    Q_PROPERTY(QString openTarget READ openTarget NOTIFY changed)
    Q_PROPERTY(QStringList menuItems READ menuItems NOTIFY changed)

public:
    enum class Controls
    {
        unavailable,
        handled,
        due,
        hidden
    };

    explicit ReminderSectionModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ReminderSectionModel)

    // Which controls show for the stored record `record` at `now`: a storage error, then an
    // acknowledged occurrence, then a due one.
    static Controls controls(const WorkbenchState& state, const ContinuityRecord& record, Instant now,
                             const QTimeZone& calendar);
    const QString& recordID() const { return m_recordID; }
    void setRecordID(const QString& id);
    void setTimeZone(const QTimeZone& zone);
    QString controls() const;
    QString errorText() const;
    bool canEdit() const;
    QString reminderLine() const;
    QString openTarget() const;
    QStringList menuItems() const;

    Q_INVOKABLE void tick();
    Q_INVOKABLE void acknowledge();
    Q_INVOKABLE void restore();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openLinked();
    // Shows the settings on their notifications page, where system notifications are chosen.
    Q_INVOKABLE void openNotificationSettings();
    // The follow-up menu's item at `index` (the separator is not counted); the item that
    // chooses a time asks the page for the date sheet.
    Q_INVOKABLE void chooseMenuItem(int index);

Q_SIGNALS:
    void recordIDChanged();
    void scheduleRequested(const QString& recordId);

private:
    std::optional<ContinuityRecord> storedRecord() const;
    std::optional<ContinuityRecord> effectiveRecord() const;
    QString m_recordID;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};

} // namespace ferrolune

#pragma once

#include "app/continuity/ContinuityStoreModel.h"

#include <QObject>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The chosen minute in the time zone, for the calendar and time controls; `month` is 1-12.
struct ReminderDateParts
{
    Q_GADGET
    QML_VALUE_TYPE(reminderDateParts)
    Q_PROPERTY(int year MEMBER year)
    Q_PROPERTY(int month MEMBER month)
    Q_PROPERTY(int day MEMBER day)
    Q_PROPERTY(int hour MEMBER hour)
    Q_PROPERTY(int minute MEMBER minute)

public:
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};

// The reminder date sheet: the chosen minute, its parts for the calendar and time controls, the
// message line checked against the clock (the view's timer calls tick() every second), and the
// save onto the store's current copy of the record.
class ReminderDateSheetModel : public ferrolune::ContinuityStoreModel
{
    Q_OBJECT
    QML_ELEMENT
    // Setting an id opens the sheet on that record; an empty one closes it.
    Q_PROPERTY(QString recordId READ recordID WRITE setRecordID NOTIFY recordIDChanged)
    Q_PROPERTY(QString recordTitle READ recordTitle NOTIFY changed)
    Q_PROPERTY(double selectedDate READ selectedDate WRITE setSelectedDate NOTIFY changed)
    Q_PROPERTY(ferrolune::ReminderDateParts parts READ parts NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // "warning", "note" or "amber".
    Q_PROPERTY(QString messageKind READ messageKind NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // The calendar's locale name, of the interface language.
    Q_PROPERTY(QString locale READ locale NOTIFY changed)
    // The shown month as the interface language writes it: "2026年12月", "December 2026".
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)

public:
    explicit ReminderDateSheetModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ReminderDateSheetModel)

    // The start of the minute holding `date` in `zone`.
    static Instant minuteStart(Instant date, const QTimeZone& zone);
    // The minute first proposed at `now`: the record's reminder minute while still ahead, else
    // the same clock minute tomorrow.
    static Instant initialDate(const ContinuityRecord& record, Instant now, const QTimeZone& zone);
    const QString& recordID() const { return m_recordID; }
    void setRecordID(const QString& id);
    void setTimeZone(const QTimeZone& zone) { m_zone = zone; }
    QString recordTitle() const;
    double selectedDate() const { return m_selected; }
    void setSelectedDate(double date);
    ReminderDateParts parts() const;
    QString message() const;
    QString messageKind() const;
    bool canSave() const;
    static QString locale();
    QString monthTitle() const;
    static QString monthTitle(int year, int month);

    Q_INVOKABLE void setDay(int year, int month, int day);
    Q_INVOKABLE void setTime(int hour, int minute);
    Q_INVOKABLE void tick();
    // True when the store saved the reminder; the sheet then closes.
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void recordIDChanged();

private:
    // The store's record of the same id and mode.
    std::optional<ContinuityRecord> latestRecord() const;
    // The message line for `now`, and its kind.
    std::pair<QString, QString> validation(Instant now) const;
    Instant now() const;
    QString m_recordID;
    ContinuityRecord m_record;
    Instant m_selected = 0;
    std::optional<QString> m_saveError;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};

} // namespace ferrolune

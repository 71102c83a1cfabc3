#pragma once

#include "app/continuity/ContinuityStoreModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The record's texts as edited in the sheet.
struct ContinuityEditorFields
{
    Q_GADGET
    QML_VALUE_TYPE(continuityEditorFields)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString goal MEMBER goal)
    Q_PROPERTY(QString progress MEMBER progress)
    Q_PROPERTY(QString pending MEMBER pending)
    Q_PROPERTY(QString decisions MEMBER decisions)

public:
    QString title;
    QString goal;
    QString progress;
    QString pending;
    QString decisions;
};

// One store session the record can link; `checked` while it is linked.
struct LinkableSessionRow
{
    Q_GADGET
    QML_VALUE_TYPE(linkableSessionRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(bool checked MEMBER checked)

public:
    QString id;
    QString title;
    QString provider;
    bool checked = false;
};

// The record editor sheet: the copy of the record taken when it opened, the texts being edited,
// the linked sessions, the message line and the save. The opening copy is also what the save
// expects the store to still hold: a record changed elsewhere in a field the editor writes is
// not overwritten.
class ContinuityEditorModel : public ferrolune::ContinuityStoreModel
{
    Q_OBJECT
    QML_ELEMENT
    // Setting an id opens the editor on that record's current copy; an empty one closes it.
    Q_PROPERTY(QString recordId READ recordID WRITE setRecordID NOTIFY recordIDChanged)
    Q_PROPERTY(ferrolune::ContinuityEditorFields fields READ fields NOTIFY fieldsChanged)
    // One row per store session.
    Q_PROPERTY(QList<ferrolune::LinkableSessionRow> sessions READ sessions NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

public:
    explicit ContinuityEditorModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ContinuityEditorModel)

    // One item per line: split at line feeds, spaces and tabs trimmed, empty lines left out.
    static QStringList lines(const QString& text);
    const QString& recordID() const { return m_recordID; }
    void setRecordID(const QString& id);
    ContinuityEditorFields fields() const;
    QList<LinkableSessionRow> sessions() const;
    QString message() const;
    bool canSave() const;

    Q_INVOKABLE void setField(const QString& name, const QString& value);
    Q_INVOKABLE void setLinked(const QString& sessionID, bool linked);
    // True when the store saved the record; the sheet then closes.
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void recordIDChanged();
    void fieldsChanged();

private:
    // The store's record of the same id and mode.
    std::optional<ContinuityRecord> storedRecord() const;
    QString m_recordID;
    // The copy taken when the sheet opened, and the one being edited.
    ContinuityRecord m_expected;
    ContinuityRecord m_record;
    QString m_pendingText;
    QString m_decisionText;
    std::optional<QString> m_saveError;
};

} // namespace ferrolune

#pragma once

#include "app/store/OpenRefusal.h"
#include "app/workbench/WorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The connection check of one agent; `error` is empty when it read cleanly.
struct SettingsDiagnosticRow
{
    Q_GADGET
    QML_VALUE_TYPE(settingsDiagnosticRow)
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString installed MEMBER installed)
    Q_PROPERTY(QString error MEMBER error)
    Q_PROPERTY(bool supported MEMBER supported)

public:
    QString provider;
    QString name;
    QString status;
    QString installed;
    QString error;
    bool supported = false;
};

// What the settings pages read of the store and ask of it: the data directory and version,
// the workbench reminder preferences (saved through the store; a refused save springs back)
// and the connection check of Codex and WorkBuddy.
class SettingsStoreModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString dataDirectory READ dataDirectory NOTIFY changed)
    // "1.4.0 (27)", "—" for a missing value.
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(bool remindersEnabled READ remindersEnabled NOTIFY changed)
    Q_PROPERTY(bool quietHoursEnabled READ quietHoursEnabled NOTIFY changed)
    Q_PROPERTY(int quietStartHour READ quietStartHour NOTIFY changed)
    Q_PROPERTY(int quietEndHour READ quietEndHour NOTIFY changed)
    // workspace.json cannot be used: the reminder controls are off.
    Q_PROPERTY(bool remindersLocked READ remindersLocked NOTIFY changed)
    // One row per checked agent.
    Q_PROPERTY(QList<ferrolune::SettingsDiagnosticRow> diagnostics READ diagnostics NOTIFY changed)
    // "检查于 " and the time, or empty before the first check.
    Q_PROPERTY(QString checkedText READ checkedText NOTIFY changed)
    // Why the data directory did not open, for beside its button; empty when it did.
    Q_PROPERTY(QString openRefusal READ openRefusal NOTIFY changed)

public:
    explicit SettingsStoreModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SettingsStoreModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    QString dataDirectory() const { return state().dataDirectory; }
    static QString versionLine();
    bool remindersEnabled() const { return state().preferences.remindersEnabled; }
    bool quietHoursEnabled() const { return state().preferences.quietHoursEnabled; }
    int quietStartHour() const { return int(state().preferences.quietStartHour); }
    int quietEndHour() const { return int(state().preferences.quietEndHour); }
    bool remindersLocked() const { return state().preferencesStorageError.has_value(); }
    QList<SettingsDiagnosticRow> diagnostics() const;
    QString checkedText() const;
    QString openRefusal() const { return m_openRefusal.text(); }

    Q_INVOKABLE void runDiagnostics();
    // Shows the data directory in the file manager; a refusal becomes `openRefusal`.
    Q_INVOKABLE void openDataDirectory();
    Q_INVOKABLE void setRemindersEnabled(bool enabled);
    Q_INVOKABLE void setQuietHoursEnabled(bool enabled);
    Q_INVOKABLE void setQuietStartHour(int hour);
    Q_INVOKABLE void setQuietEndHour(int hour);

Q_SIGNALS:
    void storeChanged();
    void changed();

private:
    const SettingsIntents::State& state() const;
    // Reads the stored preferences afresh and changes one field.
    void persist(void (*change)(UserPreferences&, int), int value);

    QPointer<WorkbenchStore> m_store;
    OpenRefusal m_openRefusal;
};

} // namespace ferrolune

#pragma once

#include "app/settings/SettingsShortcutRegistrar.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// One page of the settings sidebar; `section` is a heading before it, or empty.
struct SettingsSidebarRow
{
    Q_GADGET
    QML_VALUE_TYPE(settingsSidebarRow)
    Q_PROPERTY(QString page MEMBER page)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString section MEMBER section)
    Q_PROPERTY(bool lit MEMBER lit)

public:
    QString page;
    QString title;
    QString symbol;
    QString section;
    bool lit = false;
};

// One setting that matches the search, with the page it is on.
struct SettingsResultRow
{
    Q_GADGET
    QML_VALUE_TYPE(settingsResultRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString page MEMBER page)
    Q_PROPERTY(QString pageTitle MEMBER pageTitle)
    Q_PROPERTY(QString symbol MEMBER symbol)

public:
    QString id;
    QString title;
    QString page;
    QString pageTitle;
    QString symbol;
};

class LuneAppSettings;

// The settings window's own state: the search query, the row a result pointed to, what the
// content panel shows, the sidebar and the results; its actions choose a page or a result,
// reset the interface defaults and quit. The current page is the settings' destination.
class SettingsWindowModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The row id a chosen result pointed to; empty for none.
    Q_PROPERTY(QString target READ target NOTIFY targetChanged)
    // "search", "agents" or "page".
    Q_PROPERTY(QString bodyKind READ bodyKind NOTIFY bodyChanged)
    Q_PROPERTY(QString page READ page NOTIFY bodyChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY bodyChanged)
    Q_PROPERTY(QList<ferrolune::SettingsSidebarRow> sidebar READ sidebar NOTIFY bodyChanged)
    Q_PROPERTY(QList<ferrolune::SettingsResultRow> results READ results NOTIFY bodyChanged)
    Q_PROPERTY(bool resetConfirmation READ resetConfirmation WRITE setResetConfirmation NOTIFY
                   resetConfirmationChanged)
    Q_PROPERTY(ferrolune::SettingsShortcutRegistrar* shortcutRegistrar READ shortcutRegistrar WRITE
                   setShortcutRegistrar NOTIFY shortcutRegistrarChanged)

public:
    explicit SettingsWindowModel(QObject* parent = nullptr);
    // Tests hand in settings of their own.
    explicit SettingsWindowModel(LuneAppSettings& settings, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SettingsWindowModel)

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString target() const { return m_target; }
    QString bodyKind() const;
    QString page() const;
    QString heading() const;
    QList<SettingsSidebarRow> sidebar() const;
    QList<SettingsResultRow> results() const;
    bool resetConfirmation() const { return m_resetConfirmation; }
    void setResetConfirmation(bool shown);
    SettingsShortcutRegistrar* shortcutRegistrar() const { return m_registrar; }
    void setShortcutRegistrar(SettingsShortcutRegistrar* registrar);

    // The sidebar: the page opens at its top, the query and target cleared.
    Q_INVOKABLE void choosePage(const QString& page);
    // A result: its page, scrolled to its row, the query cleared.
    Q_INVOKABLE void chooseResult(const QString& id);
    // The alert's "恢复": every interface default, the appearance and language kept.
    Q_INVOKABLE void reset();
    // Quits once the sheet has closed.
    Q_INVOKABLE void quit();

Q_SIGNALS:
    void queryChanged();
    void targetChanged();
    void bodyChanged();
    void resetConfirmationChanged();
    void shortcutRegistrarChanged();
    // The sheet should close.
    void dismissRequested();

private:
    void setTarget(const QString& target);

    LuneAppSettings& m_settings;
    QPointer<SettingsShortcutRegistrar> m_registrar;
    QString m_query;
    QString m_target;
    bool m_resetConfirmation = false;
};

} // namespace ferrolune

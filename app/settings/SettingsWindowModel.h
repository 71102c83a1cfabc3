#pragma once

#include "app/settings/SettingsShortcutRegistrar.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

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
    // Per page: page, title, symbol, section (a heading before it, or empty), lit.
    Q_PROPERTY(QVariantList sidebar READ sidebar NOTIFY bodyChanged)
    // Per matching entry: id, title, page, pageTitle, symbol.
    Q_PROPERTY(QVariantList results READ results NOTIFY bodyChanged)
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
    QVariantList sidebar() const;
    QVariantList results() const;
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

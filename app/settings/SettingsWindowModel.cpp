/*
 * Drives the settings window: whether a page or the search results show, which row is pointed to,
 * and the reset and quit actions. The current page lives in LuneAppSettings, the query and target
 * live here, and the body values are computed from them on each read. That is why bodyChanged()
 * follows a change of query, destination or language. A non-empty query takes precedence over the
 * page, so choosing a page or a result has to clear it before the page can show.
 */
#include "app/settings/SettingsWindowModel.h"

#include "app/design/LuneAppSettings.h"
#include "app/settings/SettingsSearchIndex.h"
#include "app/settings/SettingsShortcutRegistrar.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

SettingsWindowModel::SettingsWindowModel(QObject* parent)
    : SettingsWindowModel(LuneAppSettings::shared(), parent)
{}

SettingsWindowModel::SettingsWindowModel(LuneAppSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    connect(&m_settings, &LuneAppSettings::settingsDestinationChanged, this,
            &SettingsWindowModel::bodyChanged);
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &SettingsWindowModel::bodyChanged);
}

void SettingsWindowModel::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    Q_EMIT bodyChanged();
}

void SettingsWindowModel::setTarget(const QString& target)
{
    if (m_target == target)
        return;
    m_target = target;
    Q_EMIT targetChanged();
}

QString SettingsWindowModel::bodyKind() const
{
    // Any character is a search, spaces alone too.
    if (!m_query.isEmpty())
        return u"search"_s;
    return m_settings.settingsDestination() == LuneSettingsPage::agents ? u"agents"_s : u"page"_s;
}

QString SettingsWindowModel::page() const
{
    return QString::fromLatin1(rawValue(m_settings.settingsDestination()));
}

QString SettingsWindowModel::heading() const
{
    return m_query.isEmpty() ? title(m_settings.settingsDestination()) : LuneL(u"搜索结果"_s);
}

QList<SettingsSidebarRow> SettingsWindowModel::sidebar() const
{
    QList<SettingsSidebarRow> rows;
    for (const LuneSettingsPage page : allLuneSettingsPages) {
        // Stays empty except on the two pages that carry a group heading.
        QString section;
        if (page == LuneSettingsPage::options)
            section = LuneL(u"通用"_s);
        else if (page == LuneSettingsPage::style)
            section = LuneL(u"外观"_s);
        rows.append({
            .page = QString::fromLatin1(rawValue(page)),
            .title = title(page),
            .symbol = symbol(page),
            .section = section,
            .lit = m_query.isEmpty() && page == m_settings.settingsDestination(),
        });
    }
    return rows;
}

QList<SettingsResultRow> SettingsWindowModel::results() const
{
    QList<SettingsResultRow> rows;
    if (m_query.isEmpty())
        return rows;
    for (const LuneSettingEntry& entry : SettingsSearchIndex::results(m_query)) {
        rows.append({
            .id = entry.id,
            .title = entry.title,
            .page = QString::fromLatin1(rawValue(entry.page)),
            .pageTitle = title(entry.page),
            .symbol = symbol(entry.page),
        });
    }
    return rows;
}

void SettingsWindowModel::setResetConfirmation(bool shown)
{
    if (m_resetConfirmation == shown)
        return;
    m_resetConfirmation = shown;
    Q_EMIT resetConfirmationChanged();
}

void SettingsWindowModel::setShortcutRegistrar(SettingsShortcutRegistrar* registrar)
{
    if (m_registrar == registrar)
        return;
    m_registrar = registrar;
    Q_EMIT shortcutRegistrarChanged();
}

void SettingsWindowModel::choosePage(const QString& page)
{
    // Takes the same raw strings that page() gives out; an unknown one leaves page, query and
    // target as they are.
    const auto chosen = enumFromRawValue<LuneSettingsPage>(page.toStdString());
    if (!chosen)
        return;
    // Cleared before the page changes, so the new page does not appear with an earlier result's
    // row still targeted.
    setTarget({});
    m_settings.setSettingsDestination(*chosen);
    setQuery({});
    Q_EMIT bodyChanged();
}

void SettingsWindowModel::chooseResult(const QString& id)
{
    // Searches the whole index, not the current results, so an id is found whatever the query is;
    // an unknown id changes nothing.
    for (const LuneSettingEntry& entry : SettingsSearchIndex::entries()) {
        if (entry.id != id)
            continue;
        m_settings.setSettingsDestination(entry.page);
        setQuery({});
        // Set last: the page is on screen when the view hears of it.
        setTarget(entry.id);
        Q_EMIT bodyChanged();
        return;
    }
}

void SettingsWindowModel::reset()
{
    setResetConfirmation(false);
    const LuneUIConfiguration defaults;
    // A copy taken before update(), because it holds the key to go back to if the save is refused.
    const auto previous = m_settings.value();
    // Also false when no registrar is set or it has been destroyed, since the QPointer is then
    // null.
    const bool registered =
        m_registrar && m_registrar->registerKey(defaults.shortcutKey, defaults.shortcutModifiers);
    m_settings.update(defaults, !registered);
    // A refused save would leave the default key live and the saved one dead: take the saved
    // one back, as the recorder does.
    const auto& saved = m_settings.configuration();
    // A saved key that still differs from the default shows that the save did not take. If the
    // previous key already was the default, the test is false and no second registration is made.
    if (registered &&
        (saved.shortcutKey != defaults.shortcutKey || saved.shortcutModifiers != defaults.shortcutModifiers))
        m_registrar->registerKey(previous.shortcutKey, previous.shortcutModifiers);
}

void SettingsWindowModel::quit()
{
    // Set before the signal, since a directly connected slot runs inside the emit and would
    // otherwise find the old flag.
    m_settings.setQuitAfterSettingsDismiss(true);
    Q_EMIT dismissRequested();
}

} // namespace ferrolune

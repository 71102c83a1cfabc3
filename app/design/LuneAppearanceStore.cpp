/*
 * Holds the chosen look in memory and writes it to the settings on each selection. Names from QML
 * pass through select(), which parses them and hands valid ones to setSelection(), where saving
 * and both signals happen.
 */
#include "app/design/LuneAppearanceStore.h"

#include "platform/SettingsFile.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace ferrolune {

// m_settings must stay declared before m_selection, whose initializer reads through it; the
// pointer must not be null.
LuneAppearanceStore::LuneAppearanceStore(std::unique_ptr<QSettings> settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_selection(storedAppearance(*m_settings))
{}

LuneAppearanceStore::~LuneAppearanceStore() = default;

LuneAppearanceStore& LuneAppearanceStore::shared()
{
    static auto* store = new LuneAppearanceStore(SettingsFile::open());
    return *store;
}

LuneAppearanceStore* LuneAppearanceStore::create(QQmlEngine*, QJSEngine*)
{
    auto* store = &shared();
    // Without this the engine would own the shared object and delete it at teardown.
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    return store;
}

void LuneAppearanceStore::setSelection(LuneAppearance appearance)
{
    m_settings->setValue(luneAppearanceKey, QString::fromLatin1(rawValue(appearance)));
    // Compared before the assignment below, which would hide the difference.
    const bool changed = m_selection != appearance;
    m_selection = appearance;
    if (changed)
        Q_EMIT selectionChanged();
    Q_EMIT appearanceDidChange();
}

QString LuneAppearanceStore::selectionName() const
{
    return QString::fromLatin1(rawValue(m_selection));
}

void LuneAppearanceStore::select(const QString& raw)
{
    if (const auto appearance = enumFromRawValue<LuneAppearance>(raw.toStdString()))
        setSelection(*appearance);
}

} // namespace ferrolune

/*
 * Resolves colours against the appearance root's palette context on every read and caches none. An
 * appearance change is relayed as paletteChanged, after which QML bindings read their colours
 * again.
 */
#include "app/design/LuneTheme.h"

#include "app/design/AppearanceRoot.h"

#include <QQmlEngine>

namespace ferrolune {

LuneTheme::LuneTheme(AppearanceRoot& root, QObject* parent) : QObject(parent), m_root(root)
{
    connect(&m_root, &AppearanceRoot::appearanceChanged, this, &LuneTheme::paletteChanged);
}

LuneTheme::~LuneTheme() = default;

LuneTheme& LuneTheme::shared()
{
    // Created on first use and not deleted at exit, so no static destructor can leave later users
    // with a dead theme.
    static auto* theme = new LuneTheme(AppearanceRoot::shared());
    return *theme;
}

LuneTheme* LuneTheme::create(QQmlEngine*, QJSEngine*)
{
    auto* theme = &shared();
    // Without this the engine would own the object and delete it on shutdown, leaving shared()
    // dangling.
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}

QColor LuneTheme::color(LuneColor name) const
{
    return resolve(name, m_root.paletteContext());
}

} // namespace ferrolune

namespace ferrolune {

QColor LuneTheme::faded(const QColor& color, double factor)
{
    auto result = color;
    // An alpha of 0.5 faded by 0.6 becomes 0.3.
    result.setAlphaF(static_cast<float>(color.alphaF() * factor));
    return result;
}

} // namespace ferrolune

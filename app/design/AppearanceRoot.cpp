/*
 * Combines the stored appearance choice, the interface language and the system's accessibility
 * settings into the values that views bind to. The shared root copies the system's settings into
 * flags, while the choice and the language are read from their owners on demand. What is drawn is
 * derived again at each call, so a flag setter only has to store its value and emit a signal.
 */
#include "app/design/AppearanceRoot.h"

#include "app/design/LuneAppearanceStore.h"
#include "core/localization/LuneLocalization.h"
#include "platform/SystemAppearance.h"

#include <QGuiApplication>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace ferrolune {

AppearanceRoot::AppearanceRoot(LuneAppearanceStore& store, LuneLocalization& localization, QObject* parent)
    : QObject(parent), m_store(store), m_localization(localization)
{
    connect(&m_store, &LuneAppearanceStore::selectionChanged, this, &AppearanceRoot::appearanceChanged);
    // Queued, so languageChanged goes out from the event loop, after the code that emitted
    // revisionChanged has moved on.
    connect(&m_localization, &LuneLocalization::revisionChanged, this, &AppearanceRoot::languageChanged,
            Qt::QueuedConnection);
}

AppearanceRoot::~AppearanceRoot() = default;

AppearanceRoot& AppearanceRoot::shared()
{
    // Built once on first use and never deleted, so references to it hold until the process ends.
    static auto* root = [] {
        auto* created = new AppearanceRoot(LuneAppearanceStore::shared(), LuneLocalization::shared());
        auto& system = SystemAppearance::shared();
        // Nothing blurs what lies behind a window here: without a compositor a translucent fill
        // shows garbage, with one the text stands over whatever window is behind. Draw opaque.
        if (qGuiApp)
            system.setReduceTransparency(true);
        // Comes after setReduceTransparency, so the first reading of the system already includes
        // that setting.
        created->follow(system);
        return created;
    }();
    return *root;
}

void AppearanceRoot::follow(SystemAppearance& system)
{
    const auto take = [this, &system] {
        setSystemDark(system.prefersDark());
        setIncreasedContrast(system.highContrast());
        // The system says whether animations run, this root whether to reduce them, hence the
        // negation.
        setReduceMotion(!system.animationsEnabled());
        setReduceTransparency(system.reduceTransparency());
    };
    connect(&system, &SystemAppearance::changed, this, take);
    take();
}

AppearanceRoot* AppearanceRoot::create(QQmlEngine*, QJSEngine*)
{
    auto* root = &shared();
    // The QML engine would otherwise own what a singleton factory returns and delete the shared
    // root along with itself.
    QQmlEngine::setObjectOwnership(root, QQmlEngine::CppOwnership);
    return root;
}

LuneAppearance AppearanceRoot::appearance() const
{
    return m_store.selection();
}

QString AppearanceRoot::appearanceName() const
{
    return m_store.selectionName();
}

bool AppearanceRoot::dark() const
{
    return drawsDark(appearance(), m_systemDark);
}

bool AppearanceRoot::opaque() const
{
    return appearance() != LuneAppearance::glass || m_reduceTransparency || m_increasedContrast;
}

LunePaletteContext AppearanceRoot::paletteContext() const
{
    // Contrast is only asked when transparency is not already reduced; either makes drawing opaque.
    return {appearance(), m_systemDark, m_reduceTransparency || m_increasedContrast};
}

QString AppearanceRoot::localeName() const
{
    return m_localization.resolvedLanguage() == LuneLanguage::english ? u"en_US"_s : u"zh_CN"_s;
}

void AppearanceRoot::setFlag(bool& flag, bool value)
{
    // follow sets every flag again whenever any system setting changes; this check keeps the
    // unchanged ones from making views redraw.
    if (flag == value)
        return;
    flag = value;
    Q_EMIT appearanceChanged();
}

void AppearanceRoot::setSystemDark(bool dark)
{
    setFlag(m_systemDark, dark);
}

void AppearanceRoot::setReduceTransparency(bool reduce)
{
    setFlag(m_reduceTransparency, reduce);
}

void AppearanceRoot::setIncreasedContrast(bool increased)
{
    setFlag(m_increasedContrast, increased);
}

// Does not go through setFlag because motion has its own signal, and a change of it should not
// re-evaluate colours.
void AppearanceRoot::setReduceMotion(bool reduce)
{
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    Q_EMIT reduceMotionChanged();
}

} // namespace ferrolune

namespace ferrolune {

void AppearanceRoot::setSleeping(bool sleeping)
{
    if (m_sleeping == sleeping)
        return;
    m_sleeping = sleeping;
    Q_EMIT sleepingChanged();
}

} // namespace ferrolune

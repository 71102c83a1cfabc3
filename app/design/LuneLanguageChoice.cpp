/*
 * Presents the language setting as a list of names and an index, keeping no copy of the selection:
 * reads and writes go straight to the localization object, whose revision signal is passed on as
 * the index's change.
 */
#include "app/design/LuneLanguageChoice.h"

#include "core/localization/LuneLocalization.h"

#include <QQmlEngine>

namespace ferrolune {

LuneLanguageChoice::LuneLanguageChoice(LuneLocalization& localization, QObject* parent)
    : QObject(parent), m_localization(localization)
{
    // Queued, so the signal is emitted later from this object's own event loop, even if the
    // revision changes on another thread.
    connect(&m_localization, &LuneLocalization::revisionChanged, this,
            &LuneLanguageChoice::selectedIndexChanged, Qt::QueuedConnection);
}

LuneLanguageChoice::~LuneLanguageChoice() = default;

LuneLanguageChoice* LuneLanguageChoice::create(QQmlEngine*, QJSEngine*)
{
    // Owned by the engine that asked; the localization it wraps lives on.
    return new LuneLanguageChoice(LuneLocalization::shared());
}

QStringList LuneLanguageChoice::names() const
{
    QStringList result;
    for (const auto language : allLuneLanguages)
        result.append(nativeName(language));
    return result;
}

int LuneLanguageChoice::selectedIndex() const
{
    // The enum value serves as the index, so it must equal the language's position in
    // allLuneLanguages, which names() and select() use.
    return static_cast<int>(m_localization.selection());
}

void LuneLanguageChoice::select(int index)
{
    if (index < 0 || index >= static_cast<int>(allLuneLanguages.size()))
        return;
    // The localization itself announces only real changes.
    m_localization.setSelection(allLuneLanguages[static_cast<std::size_t>(index)]);
}

} // namespace ferrolune

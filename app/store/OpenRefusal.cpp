#include "app/store/OpenRefusal.h"

#include "core/localization/LuneLocalization.h"

#include <utility>

namespace ferrolune {

void OpenRefusal::follow(QCoro::Task<std::optional<QString>> opening, QObject* context, QString target,
                         std::function<void()> changed)
{
    const quint64 generation = ++m_generation;
    // `this` lives as long as `context`, which owns it; QCoro::connect drops the call once it is gone.
    QCoro::connect(std::move(opening), context,
                   [this, generation, target = std::move(target),
                    changed = std::move(changed)](std::optional<QString> refusal) {
                       if (generation != m_generation)
                           return;
                       m_target = target;
                       m_text = std::move(refusal);
                       changed();
                   });
}

QString OpenRefusal::text(const QString& target) const
{
    if (!m_text || target != m_target)
        return {};
    // Kept in the language it was said in; shown in the current one.
    return LuneLocalization::shared().display(*m_text);
}

void OpenRefusal::clear()
{
    ++m_generation;
    m_text.reset();
}

} // namespace ferrolune

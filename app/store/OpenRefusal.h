#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace ferrolune {

// The refusal of the last opening a view asked for, kept with the control that asked (its
// `target`: a row's key, or empty for a page's one control), so the view says it beside that
// control. A later opening replaces an earlier one whose verdict comes late.
class OpenRefusal final
{
public:
    // Follows `opening`: once it ends, while `context` lives, keeps its refusal for `target` (or
    // forgets the last one) and calls `changed`.
    void follow(QCoro::Task<std::optional<QString>> opening, QObject* context, QString target,
                std::function<void()> changed);
    // The refusal for `target` in the current language; empty when there is none.
    QString text(const QString& target = {}) const;
    bool refused(const QString& target = {}) const { return m_text && target == m_target; }
    void clear();

private:
    quint64 m_generation = 0;
    QString m_target;
    std::optional<QString> m_text;
};

} // namespace ferrolune

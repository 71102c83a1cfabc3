#pragma once

#include <QObject>

namespace ferrolune {

// Gathers requests into one `turned` when the event loop turns: however many changes one turn
// announces, whoever follows `turned` reacts once, after the code that announced them returned.
class OncePerTurn final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_DISABLE_COPY_MOVE(OncePerTurn)

    void request();

Q_SIGNALS:
    void turned();

private:
    bool m_queued = false;
};

} // namespace ferrolune

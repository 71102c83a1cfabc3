/*
 * Gathers requests and emits one turned() with the widest reach among them. follow() connects a
 * publisher's signals to one of two slots, both of which end in request(), where the reach is
 * recorded before anyone is told.
 */
#include "app/store/PublishTurn.h"

#include <algorithm>
#include <utility>

namespace ferrolune {

PublishTurn::PublishTurn(QObject* parent) : QObject(parent)
{
    // The reach is reset before the slots of turned() run, so a request made by one of them counts
    // towards the next turn.
    connect(&m_turn, &OncePerTurn::turned, this,
            [this] { Q_EMIT turned(std::exchange(m_reach, Reach::workbench)); });
}

void PublishTurn::request(Reach reach)
{
    // Only ever widens: a workbench request after one for every view changes nothing.
    if (reach == Reach::everyView)
        m_reach = Reach::everyView;
    Q_EMIT requested();
    m_turn.request();
}

void PublishTurn::follow(const QObject* publisher, const QMetaObject& type,
                         std::span<const QMetaMethod> workbenchOnly)
{
    const QMetaObject& turn = staticMetaObject;
    const QMetaMethod everyView = turn.method(turn.indexOfSlot("requestForEveryView()"));
    const QMetaMethod workbench = turn.method(turn.indexOfSlot("requestForWorkbench()"));
    // Starts after QObject's own methods, so destroyed() and objectNameChanged() request no turn.
    for (int index = QObject::staticMetaObject.methodCount(); index < type.methodCount(); ++index) {
        const QMetaMethod signal = type.method(index);
        if (signal.methodType() != QMetaMethod::Signal)
            continue;
        const bool onlyWorkbench =
            std::find(workbenchOnly.begin(), workbenchOnly.end(), signal) != workbenchOnly.end();
        connect(publisher, signal, this, onlyWorkbench ? workbench : everyView);
    }
}

void PublishTurn::requestForEveryView()
{
    request(Reach::everyView);
}

void PublishTurn::requestForWorkbench()
{
    request(Reach::workbench);
}

} // namespace ferrolune

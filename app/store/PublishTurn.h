#pragma once

#include "app/store/OncePerTurn.h"

#include <QMetaMethod>
#include <QObject>
#include <span>

namespace ferrolune {

// The store's one turn. Every signal of a followed publisher requests it at the moment the
// change is published, so no change a view reads can miss it; readers rebuild once per
// event-loop turn, after the code that announced the changes returned.
class PublishTurn final : public QObject
{
    Q_OBJECT

public:
    // Who shows a change: every view, or only the workbench (its own search, filters,
    // selections and navigation, which the panel does not show).
    enum class Reach
    {
        everyView,
        workbench
    };
    Q_ENUM(Reach)

    explicit PublishTurn(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PublishTurn)

    void request(Reach reach = Reach::everyView);
    // Every signal `publisher` has as `type` requests the turn, those in `workbenchOnly` for
    // the workbench alone and the others for every view.
    void follow(const QObject* publisher, const QMetaObject& type,
                std::span<const QMetaMethod> workbenchOnly);

Q_SIGNALS:
    // At once, on every request: a reader that builds on demand knows it is stale.
    void requested();
    // Once per turn after requests: every view when one of them reached every view.
    void turned(ferrolune::PublishTurn::Reach reach);

private Q_SLOTS:
    void requestForEveryView();
    void requestForWorkbench();

private:
    OncePerTurn m_turn;
    // The widest reach asked for since the last turn.
    Reach m_reach = Reach::workbench;
};

} // namespace ferrolune

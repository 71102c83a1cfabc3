#pragma once

#include "app/workbench/WorkbenchStore.h"

#include <QPointer>

namespace ferrolune {

// Moves a model from the store it follows to `next`, calling `onChange` on every published
// state; false when `next` is already followed.
template <typename Model>
bool followStore(Model* model, QPointer<WorkbenchStore>& current, WorkbenchStore* next,
                 void (Model::*onChange)())
{
    if (current == next)
        return false;
    if (current)
        QObject::disconnect(current, nullptr, model, nullptr);
    current = next;
    if (current)
        QObject::connect(current, &WorkbenchStore::stateChanged, model, onChange);
    return true;
}

} // namespace ferrolune

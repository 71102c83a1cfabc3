#pragma once

#include <QObject>
#include <QtQmlIntegration>

namespace ferrolune {

// The top panel's phases: the strip, the hover preview, the opened panel.
namespace LuneCompactPhaseNamespace {
Q_NAMESPACE
QML_NAMED_ELEMENT(LuneCompactPhase)

enum class LuneCompactPhase
{
    Resident,
    Preview,
    Expanded
};
Q_ENUM_NS(LuneCompactPhase)

} // namespace LuneCompactPhaseNamespace

using LuneCompactPhase = LuneCompactPhaseNamespace::LuneCompactPhase;

} // namespace ferrolune

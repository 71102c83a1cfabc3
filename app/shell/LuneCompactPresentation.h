#pragma once

#include "app/panel/LuneCompactPhase.h"

#include <QObject>

namespace ferrolune {

// What the panel content shows: the phase, the revision its height reports are stamped with,
// and the geometry of the top of its screen.
struct LuneCompactPresentationValue
{
    LuneCompactPhase phase = LuneCompactPhase::Resident;
    int revision = 0;
    double cameraWidth = 180;
    double topInset = 28;

    bool operator==(const LuneCompactPresentationValue&) const = default;
};

// A height the content wants for the phase and revision it was showing.
struct LuneCompactMeasurement
{
    LuneCompactPhase phase = LuneCompactPhase::Resident;
    int revision = 0;
    double height = 0;
};

// The one presentation the host writes and the panel content reads.
class LuneCompactPresentation final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_DISABLE_COPY_MOVE(LuneCompactPresentation)

    const LuneCompactPresentationValue& value() const { return m_value; }
    void setValue(const LuneCompactPresentationValue& value);

Q_SIGNALS:
    void valueChanged();
    // Escape while expanded: the content undoes one level of its selection.
    void dismissRequested();

private:
    LuneCompactPresentationValue m_value;
};

} // namespace ferrolune

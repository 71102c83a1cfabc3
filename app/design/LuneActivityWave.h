#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The heights of the live activity indicator's three bars: still heights, and the wave
// they follow while animating (one sine period over 33 evenly spaced keyframes).
class LuneActivityWave final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // One period of the wave, in milliseconds (0.4 pi seconds).
    Q_PROPERTY(double period READ period CONSTANT)
    // The wave is drawn in this many steps a period (every other keyframe, about 13 a second),
    // not at the display's rate: three small bars need no more, and each step repaints.
    Q_PROPERTY(int steps READ steps CONSTANT)

public:
    static constexpr int barCount = 3;
    static constexpr int keyframeCount = 33;
    static constexpr int stepCount = 16;

    using QObject::QObject;

    double period() const;
    int steps() const { return stepCount; }
    // Bar `index` standing still: 7, 13, 9 points when active, 3 points otherwise.
    Q_INVOKABLE static double stillHeight(int index, bool active);
    // Bar `index` at `progress` (0 to 1) through the period, linear between keyframes.
    Q_INVOKABLE static double waveHeight(int index, double progress);
    // The keyframe j of bar `index`: (sin(1.8 i + 2 pi j / 32) + 1) * 5 + 4.
    static double keyframe(int index, int frame);
};

} // namespace ferrolune

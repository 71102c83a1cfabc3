/*
 * Computes the bar heights from index and progress alone, with waveHeight blending two
 * neighbouring keyframes.
 */
#include "app/design/LuneActivityWave.h"

#include <array>
#include <cmath>
#include <numbers>

namespace ferrolune {

double LuneActivityWave::period() const
{
    return 400 * std::numbers::pi;
}

double LuneActivityWave::stillHeight(int index, bool active)
{
    constexpr std::array<double, barCount> heights{7, 13, 9};
    if (!active || index < 0 || index >= barCount)
        return 3;
    return heights[static_cast<std::size_t>(index)];
}

double LuneActivityWave::keyframe(int index, int frame)
{
    // Each bar runs 1.8 radians ahead of the one before. Frames 0 and 32 lie a full turn apart, so
    // the wave repeats without a jump.
    const double angle = index * 1.8 + 2 * std::numbers::pi * frame / (keyframeCount - 1);
    return (std::sin(angle) + 1) * 5 + 4;
}

double LuneActivityWave::waveHeight(int index, double progress)
{
    if (!std::isfinite(progress))
        progress = 0;
    // Wraps into one period: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    progress -= std::floor(progress);
    const double position = progress * (keyframeCount - 1);
    // Capped at 31, so frame + 1 never passes the last keyframe.
    const int frame = std::min(static_cast<int>(position), keyframeCount - 2);
    const double within = position - frame;
    return keyframe(index, frame) * (1 - within) + keyframe(index, frame + 1) * within;
}

} // namespace ferrolune

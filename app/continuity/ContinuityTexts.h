#pragma once

#include "hooksupport/Instant.h"

#include <QString>

namespace ferrolune {

// Date texts of the continuity views that no shared helper writes.
namespace ContinuityTexts {

// The complete date with the short time, in the interface language's locale.
QString fullDateShortTime(Instant date);
// The abbreviated date ("Apr 30, 2026") with the short time, in the interface language.
QString shortDateShortTime(Instant date);

} // namespace ContinuityTexts

} // namespace ferrolune

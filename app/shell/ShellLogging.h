#pragma once

#include <QLoggingCategory>

namespace ferrolune {

// The shell's log category, "ferrolune.app.shell".
Q_DECLARE_LOGGING_CATEGORY(shellLog)

} // namespace ferrolune

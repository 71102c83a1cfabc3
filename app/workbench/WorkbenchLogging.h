#pragma once

#include <QLoggingCategory>

namespace ferrolune {

// The workbench's log category, "ferrolune.app.workbench".
Q_DECLARE_LOGGING_CATEGORY(workbenchLog)

} // namespace ferrolune

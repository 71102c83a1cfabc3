/*
 * Defines the category once, so its users share one object.
 */
#include "app/workbench/WorkbenchLogging.h"

namespace ferrolune {

Q_LOGGING_CATEGORY(workbenchLog, "ferrolune.app.workbench")

} // namespace ferrolune

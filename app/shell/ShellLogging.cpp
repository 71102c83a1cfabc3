/*
 * Defines the log category once for the files that include its header.
 */
#include "app/shell/ShellLogging.h"

namespace ferrolune {

Q_LOGGING_CATEGORY(shellLog, "ferrolune.app.shell")

} // namespace ferrolune

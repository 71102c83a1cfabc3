#pragma once

#include "platform/FileChooser.h"

namespace ferrolune {

// The file chooser's fallback where no portal answers: Qt's own file dialog, opened in the
// folder asked for and drawn in the appearance's colours.
FileChooser::Fallback fileDialogFallback();

} // namespace ferrolune

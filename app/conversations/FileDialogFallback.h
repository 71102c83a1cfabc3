#pragma once

#include "platform/FileChooser.h"

namespace ferrolune {

// The file chooser's fallback where no portal answers: Qt's own file dialog.
FileChooser::Fallback fileDialogFallback();

} // namespace ferrolune

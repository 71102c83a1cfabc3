#pragma once

#include "app/store/ClipboardInterface.h"

namespace ferrolune {

// The desktop clipboard through the application's QClipboard.
class Clipboard final : public ClipboardInterface
{
public:
    void setText(const QString& text) override;
};

} // namespace ferrolune

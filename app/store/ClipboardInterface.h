#pragma once

#include <QString>

namespace ferrolune {

// The desktop clipboard, for the copied connection check and a harness session's title.
class ClipboardInterface
{
public:
    virtual ~ClipboardInterface() = default;

    virtual void setText(const QString& text) = 0;

protected:
    ClipboardInterface() = default;
    ClipboardInterface(const ClipboardInterface&) = default;
    ClipboardInterface& operator=(const ClipboardInterface&) = default;
};

} // namespace ferrolune

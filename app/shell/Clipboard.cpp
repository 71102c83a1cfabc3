/*
 * Puts text on the desktop clipboard, not on the X11 primary selection.
 */
#include "app/shell/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ferrolune {

void Clipboard::setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace ferrolune

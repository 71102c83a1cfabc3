#include "app/shell/X11Availability.h"

#include <QGuiApplication>

namespace ferrolune {

using namespace Qt::StringLiterals;

bool X11Availability::missing()
{
    // The offscreen platform of tests draws the panel like X11 does.
    return QGuiApplication::platformName().startsWith(u"wayland"_s);
}

} // namespace ferrolune

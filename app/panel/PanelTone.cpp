#include "app/panel/PanelTone.h"

#include "app/design/LuneTheme.h"

namespace ferrolune {

QColor PanelTone::resolve() const
{
    return palette ? LuneTheme::shared().color(*palette) : fixed;
}

} // namespace ferrolune

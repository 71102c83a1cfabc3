#include "app/shell/LuneCompactPresentation.h"

namespace ferrolune {

void LuneCompactPresentation::setValue(const LuneCompactPresentationValue& value)
{
    if (m_value == value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

} // namespace ferrolune

#include "app/design/ThemedMenuPalette.h"

namespace ferrolune {

namespace {

// `over` laid on `under` at `share` of its strength.
QColor blend(const QColor& under, const QColor& over, float share)
{
    return QColor::fromRgbF(under.redF() + (over.redF() - under.redF()) * share,
                            under.greenF() + (over.greenF() - under.greenF()) * share,
                            under.blueF() + (over.blueF() - under.blueF()) * share);
}

} // namespace

QPalette ThemedMenuPalette::make(const LunePaletteContext& context)
{
    LunePaletteContext opaque = context;
    opaque.accessibility = true;
    const auto color = [&](LuneColor name) { return resolve(name, opaque); };
    const QColor fill = color(LuneColor::surface);
    const QColor text = color(LuneColor::text);
    const QColor muted = color(LuneColor::muted);
    // The line colour turns into the fill when drawing is opaque: separators take the text's
    // colour, faint.
    const QColor line = blend(fill, text, 0.18F);

    QPalette palette;
    for (const auto role :
         {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button, QPalette::ToolTipBase})
        palette.setColor(role, fill);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
                            QPalette::BrightText})
        palette.setColor(role, text);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Highlight, color(LuneColor::accent));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // Separators and frames are drawn from these.
    for (const auto role :
         {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
        palette.setColor(role, line);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, muted);
    return palette;
}

} // namespace ferrolune

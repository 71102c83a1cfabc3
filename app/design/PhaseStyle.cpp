/*
 * Turns a session phase into a symbol, a glyph colour, a text colour and a label. The free
 * functions hold the choices and take the palette context as an argument; PhaseStyle keeps the
 * phase and the ground, and calls them on each read with the current context. Changes of phase,
 * ground, palette or language all end in styleChanged, so bindings read every property again.
 */
#include "app/design/PhaseStyle.h"

#include "app/design/AppearanceRoot.h"
#include "app/design/LuneTheme.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// The failure reds are fixed rather than taken from the palette, so an appearance change does not
// alter them; only the ground chooses between them, and only for text.
const QColor failedRed = QColor::fromRgbF(0.72f, 0.24f, 0.25f);
const QColor failedRedOnDark = QColor::fromRgbF(1.0f, 0.54f, 0.53f);

} // namespace

QString phaseSymbol(SessionPhase phase)
{
    switch (phase) {
    case SessionPhase::running:
        return u"waveform"_s;
    case SessionPhase::waitingForUser:
    case SessionPhase::waitingForApproval:
        return u"pause.circle.fill"_s;
    case SessionPhase::turnEnded:
        return u"checkmark.circle"_s;
    case SessionPhase::failed:
        return u"exclamationmark.circle"_s;
    // Leaves by break instead of a default branch, so a compiler can still warn about a phase that
    // has no case.
    case SessionPhase::unknown:
        break;
    }
    return u"circle.dotted"_s;
}

QColor phaseGlyphColor(SessionPhase phase, const LunePaletteContext& context)
{
    switch (phase) {
    case SessionPhase::running:
        return resolve(LuneColor::mint, context);
    case SessionPhase::waitingForUser:
    case SessionPhase::waitingForApproval:
        return resolve(LuneColor::amber, context);
    case SessionPhase::failed:
        return failedRed;
    // An ended turn shares its colour with an unknown phase; only the symbol tells the two glyphs
    // apart.
    case SessionPhase::turnEnded:
    case SessionPhase::unknown:
        break;
    }
    return resolve(LuneColor::secondary, context);
}

QColor phaseTextColor(SessionPhase phase, bool onDark, const LunePaletteContext& context)
{
    if (phase == SessionPhase::failed)
        return onDark ? failedRedOnDark : failedRed;
    // An unknown phase on a dark ground is muted instead of secondary. Other phases except failed
    // keep their glyph colour on either ground, so running text is mint on both.
    if (phase == SessionPhase::unknown && onDark)
        return resolve(LuneColor::muted, context);
    return phaseGlyphColor(phase, context);
}

PhaseStyle::PhaseStyle(QObject* parent) : QObject(parent)
{
    connect(&LuneTheme::shared(), &LuneTheme::paletteChanged, this, &PhaseStyle::styleChanged);
    // The label depends on the language, which paletteChanged does not announce.
    connect(&AppearanceRoot::shared(), &AppearanceRoot::languageChanged, this, &PhaseStyle::styleChanged);
}

PhaseStyle::~PhaseStyle() = default;

QString PhaseStyle::phaseName() const
{
    return QString::fromLatin1(rawValue(m_phase));
}

void PhaseStyle::setPhaseName(const QString& name)
{
    // An unrecognised name is stored as `unknown`, so reading the property back gives that raw
    // value and not the text that was set.
    const auto phase = enumFromRawValue<SessionPhase>(name.toStdString()).value_or(SessionPhase::unknown);
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT styleChanged();
}

void PhaseStyle::setOnDark(bool onDark)
{
    if (m_onDark == onDark)
        return;
    m_onDark = onDark;
    Q_EMIT styleChanged();
}

QString PhaseStyle::symbol() const
{
    return phaseSymbol(m_phase);
}

QColor PhaseStyle::glyphColor() const
{
    return phaseGlyphColor(m_phase, AppearanceRoot::shared().paletteContext());
}

QColor PhaseStyle::textColor() const
{
    return phaseTextColor(m_phase, m_onDark, AppearanceRoot::shared().paletteContext());
}

QString PhaseStyle::label() const
{
    // The qualification is needed because the member label() hides the free function.
    return ferrolune::label(m_phase);
}

} // namespace ferrolune

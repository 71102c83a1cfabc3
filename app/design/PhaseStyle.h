#pragma once

#include "app/design/LunePalette.h"
#include "core/model/SessionPhase.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The symbol of a session phase and the colours of its glyph and of its badge text.
QString phaseSymbol(SessionPhase phase);
QColor phaseGlyphColor(SessionPhase phase, const LunePaletteContext& context);
QColor phaseTextColor(SessionPhase phase, bool onDark, const LunePaletteContext& context);

// How a phase looks, for the glyph and the badge views; follows the palette and language.
// Not final: QML derives from types it creates.
class PhaseStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The phase's raw value; anything unknown is drawn as `unknown`.
    Q_PROPERTY(QString phase READ phaseName WRITE setPhaseName NOTIFY styleChanged)
    // Drawn on a dark ground such as the top panel.
    Q_PROPERTY(bool darkGround READ onDark WRITE setOnDark NOTIFY styleChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY styleChanged)
    Q_PROPERTY(QColor glyphColor READ glyphColor NOTIFY styleChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY styleChanged)
    Q_PROPERTY(QString label READ label NOTIFY styleChanged)

public:
    explicit PhaseStyle(QObject* parent = nullptr);
    ~PhaseStyle() override;
    Q_DISABLE_COPY_MOVE(PhaseStyle)

    QString phaseName() const;
    void setPhaseName(const QString& name);
    bool onDark() const { return m_onDark; }
    void setOnDark(bool onDark);
    QString symbol() const;
    QColor glyphColor() const;
    QColor textColor() const;
    QString label() const;

Q_SIGNALS:
    void styleChanged();

private:
    SessionPhase m_phase = SessionPhase::unknown;
    bool m_onDark = false;
};

} // namespace ferrolune

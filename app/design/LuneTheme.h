/*
 * Declares the QML singleton through which views read palette colours as properties. The property
 * getters go through color(), which resolves against the appearance root, and one signal,
 * paletteChanged, tells bindings to read them all again. C++ code reaches the same object through
 * shared().
 */
#pragma once

#include "app/design/LunePalette.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ferrolune {

// A forward declaration is enough for the reference member and keeps the root's header out of
// every includer.
class AppearanceRoot;

// The palette for QML: each named colour resolved under the current appearance.
class LuneTheme final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor mint READ mint NOTIFY paletteChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY paletteChanged)
    Q_PROPERTY(QColor line READ line NOTIFY paletteChanged)
    Q_PROPERTY(QColor raised READ raised NOTIFY paletteChanged)
    Q_PROPERTY(QColor amber READ amber NOTIFY paletteChanged)
    Q_PROPERTY(QColor blue READ blue NOTIFY paletteChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY paletteChanged)
    Q_PROPERTY(QColor text READ text NOTIFY paletteChanged)
    Q_PROPERTY(QColor muted READ muted NOTIFY paletteChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY paletteChanged)
    Q_PROPERTY(QColor background READ background NOTIFY paletteChanged)

public:
    // The root must outlive the theme, which only refers to it. As this leaves no default
    // constructor, the QML engine has to obtain the singleton through create().
    explicit LuneTheme(AppearanceRoot& root, QObject* parent = nullptr);
    ~LuneTheme() override;
    Q_DISABLE_COPY_MOVE(LuneTheme)

    static LuneTheme& shared();
    // The engine finds this factory by its name and signature. It hands out the shared() object,
    // so neither argument is used.
    static LuneTheme* create(QQmlEngine* engine, QJSEngine* script);

    // The result is a snapshot: a caller that stores it must ask again after paletteChanged.
    QColor color(LuneColor color) const;
    // `color` with its opacity multiplied by `factor` ("surface at opacity 0.6").
    Q_INVOKABLE static QColor faded(const QColor& color, double factor);
    QColor mint() const { return color(LuneColor::mint); }
    QColor secondary() const { return color(LuneColor::secondary); }
    QColor line() const { return color(LuneColor::line); }
    QColor raised() const { return color(LuneColor::raised); }
    QColor amber() const { return color(LuneColor::amber); }
    QColor blue() const { return color(LuneColor::blue); }
    QColor surface() const { return color(LuneColor::surface); }
    QColor text() const { return color(LuneColor::text); }
    QColor muted() const { return color(LuneColor::muted); }
    QColor accent() const { return color(LuneColor::accent); }
    QColor background() const { return color(LuneColor::background); }

Q_SIGNALS:
    // Carries no colours, so receivers read the ones they need again.
    void paletteChanged();

private:
    AppearanceRoot& m_root;
};

} // namespace ferrolune

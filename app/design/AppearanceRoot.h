#pragma once

#include "app/design/LuneAppearance.h"
#include "app/design/LunePalette.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ferrolune {

class LuneAppearanceStore;
class LuneLocalization;
class SystemAppearance;

// What every view tree is drawn under: the appearance choice, whether it draws dark, the
// system's accessibility and motion settings, and the locale of the interface language.
// Exposed to QML as the singleton `Lune`.
class AppearanceRoot final : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Lune)
    QML_SINGLETON
    Q_PROPERTY(QString appearance READ appearanceName NOTIFY appearanceChanged)
    // Views below draw dark: black always, codex never, glass as the system does.
    Q_PROPERTY(bool dark READ dark NOTIFY appearanceChanged)
    // Surfaces are opaque: not glass, or reduce transparency or increased contrast is on.
    Q_PROPERTY(bool opaque READ opaque NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // The machine is about to sleep: live animations stop until it wakes.
    Q_PROPERTY(bool sleeping READ sleeping WRITE setSleeping NOTIFY sleepingChanged)
    // "en_US" when the interface is English, "zh_CN" otherwise.
    Q_PROPERTY(QString localeName READ localeName NOTIFY languageChanged)

public:
    AppearanceRoot(LuneAppearanceStore& store, LuneLocalization& localization, QObject* parent = nullptr);
    ~AppearanceRoot() override;
    Q_DISABLE_COPY_MOVE(AppearanceRoot)

    // Over the shared appearance store and localization, following the system's settings.
    static AppearanceRoot& shared();
    static AppearanceRoot* create(QQmlEngine* engine, QJSEngine* script);
    // Takes the desktop's dark, contrast, motion and transparency settings, now and as they
    // change; `system` outlives this root.
    void follow(SystemAppearance& system);

    LuneAppearance appearance() const;
    QString appearanceName() const;
    bool dark() const;
    bool opaque() const;
    LunePaletteContext paletteContext() const;
    QString localeName() const;

    bool systemDark() const { return m_systemDark; }
    void setSystemDark(bool dark);
    bool reduceTransparency() const { return m_reduceTransparency; }
    void setReduceTransparency(bool reduce);
    void setIncreasedContrast(bool increased);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    bool sleeping() const { return m_sleeping; }
    void setSleeping(bool sleeping);

Q_SIGNALS:
    void appearanceChanged();
    void reduceMotionChanged();
    void sleepingChanged();
    void languageChanged();

private:
    void setFlag(bool& flag, bool value);

    LuneAppearanceStore& m_store;
    LuneLocalization& m_localization;
    bool m_systemDark = false;
    bool m_reduceTransparency = false;
    bool m_increasedContrast = false;
    bool m_reduceMotion = false;
    bool m_sleeping = false;
};

} // namespace ferrolune

#pragma once

#include "app/design/LuneAppearance.h"

#include <QObject>
#include <QSettings>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace ferrolune {

// The user's appearance choice, kept in the settings under "ferrolune.appearance".
// Every selection is written and announced through appearanceDidChange (windows
// re-style); selectionChanged only fires when the value actually changed.
class LuneAppearanceStore final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The raw value: "glass", "black" or "codex".
    Q_PROPERTY(QString selection READ selectionName WRITE select NOTIFY selectionChanged)

public:
    explicit LuneAppearanceStore(std::unique_ptr<QSettings> settings, QObject* parent = nullptr);
    ~LuneAppearanceStore() override;
    Q_DISABLE_COPY_MOVE(LuneAppearanceStore)

    static LuneAppearanceStore& shared();
    static LuneAppearanceStore* create(QQmlEngine* engine, QJSEngine* script);

    LuneAppearance selection() const { return m_selection; }
    void setSelection(LuneAppearance appearance);
    QString selectionName() const;
    // The choice from a view; an unknown raw value is ignored.
    Q_INVOKABLE void select(const QString& rawValue);

Q_SIGNALS:
    void selectionChanged();
    // "Ferrolune.AppearanceDidChange": after every selection, changed or not.
    void appearanceDidChange();

private:
    std::unique_ptr<QSettings> m_settings;
    LuneAppearance m_selection;
};

} // namespace ferrolune

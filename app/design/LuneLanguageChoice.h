#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ferrolune {

class LuneLocalization;

// The language picker's model: the native names of the choices and the one selected.
class LuneLanguageChoice final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "跟随系统 / System", "简体中文", "English": the same in every interface language.
    Q_PROPERTY(QStringList names READ names CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE select NOTIFY selectedIndexChanged)

public:
    explicit LuneLanguageChoice(LuneLocalization& localization, QObject* parent = nullptr);
    ~LuneLanguageChoice() override;
    Q_DISABLE_COPY_MOVE(LuneLanguageChoice)

    static LuneLanguageChoice* create(QQmlEngine* engine, QJSEngine* script);

    QStringList names() const;
    int selectedIndex() const;
    // Chooses the language at `index`; the current one again changes nothing.
    Q_INVOKABLE void select(int index);

Q_SIGNALS:
    void selectedIndexChanged();

private:
    LuneLocalization& m_localization;
};

} // namespace ferrolune

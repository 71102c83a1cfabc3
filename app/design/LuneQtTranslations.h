#pragma once

#include <QObject>
#include <QTranslator>

namespace ferrolune {

class LuneLocalization;

// Qt's own texts (the fallback file dialog, standard buttons) in the interface language: it
// follows the language setting at start and at every switch.
class LuneQtTranslations final : public QObject
{
    Q_OBJECT

public:
    explicit LuneQtTranslations(LuneLocalization& localization, QObject* parent = nullptr);
    ~LuneQtTranslations() override;
    Q_DISABLE_COPY_MOVE(LuneQtTranslations)

private:
    void follow();

    LuneLocalization& m_localization;
    QTranslator m_translator;
    bool m_installed = false;
};

} // namespace ferrolune

#pragma once

#include "core/localization/LuneLanguage.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

class LuneLocalization;

// The interface's typeface, in the order its language wants. Left to the system, the sans-serif
// of a Chinese locale drew English punctuation (“ ” ‘ ’) with a CJK font's full-width glyphs and
// that of any other locale drew Chinese quotes with Latin ones. The application font names one
// family of its own, resolved to the user's sans-serif for the interface language first and the
// other language's after it for what the first lacks; it follows the language at start and at
// every switch, texts already shown included.
class LuneTypography final : public QObject
{
    Q_OBJECT

public:
    explicit LuneTypography(LuneLocalization& localization, QObject* parent = nullptr);
    ~LuneTypography() override;
    Q_DISABLE_COPY_MOVE(LuneTypography)

    // The family the application font names.
    static QString family();
    // The installed families that family resolves to for `language`, first choice first.
    static QStringList families(LuneLanguage language);

private:
    void follow();

    LuneLocalization& m_localization;
    std::optional<LuneLanguage> m_applied;
};

} // namespace ferrolune

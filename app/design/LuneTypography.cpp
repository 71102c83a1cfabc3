#include "app/design/LuneTypography.h"

#include "core/localization/LuneLocalization.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <fontconfig/fontconfig.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

struct PatternDeleter
{
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The sans-serif fontconfig gives text of `language` (an RFC 3066 tag): the user's own choice.
Pattern sansSerifFor(const char* language)
{
    const Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(nullptr, pattern.get(), &result));
}

QString text(const Pattern& pattern, const char* key)
{
    FcChar8* value = nullptr;
    if (!pattern || FcPatternGetString(pattern.get(), key, 0, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

} // namespace

LuneTypography::LuneTypography(LuneLocalization& localization, QObject* parent)
    : QObject(parent), m_localization(localization)
{
    QFont font = QGuiApplication::font();
    font.setFamilies({family()});
    QGuiApplication::setFont(font);
    // A switch may be announced on another thread; the fonts change on this one.
    connect(&m_localization, &LuneLocalization::languageDidChange, this, &LuneTypography::follow);
    follow();
}

LuneTypography::~LuneTypography()
{
    QFont::removeSubstitutions(family());
}

QString LuneTypography::family()
{
    return u"Ferrolune Sans"_s;
}

QStringList LuneTypography::families(LuneLanguage language)
{
    const QString latin = text(sansSerifFor("en"), FC_FAMILY);
    const QString chinese = text(sansSerifFor("zh-cn"), FC_FAMILY);
    QStringList order =
        language == LuneLanguage::english ? QStringList{latin, chinese} : QStringList{chinese, latin};
    order.removeAll(QString());
    order.removeDuplicates();
    return order;
}

void LuneTypography::follow()
{
    const LuneLanguage language = m_localization.resolvedLanguage();
    if (m_applied == language)
        return;
    const bool shown = m_applied.has_value();
    m_applied = language;
    QFont::removeSubstitutions(family());
    QFont::insertSubstitutions(family(), families(language));
    if (!shown)
        return;
    // Qt keeps the fonts it resolved and re-lays out shown text only when its font database
    // changes: registering a font and taking it back again is the public way to say so.
    const QString file = text(sansSerifFor("en"), FC_FILE);
    const int registered = QFontDatabase::addApplicationFont(file);
    if (registered >= 0)
        QFontDatabase::removeApplicationFont(registered);
}

} // namespace ferrolune

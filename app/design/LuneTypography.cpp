#include "app/design/LuneTypography.h"

#include "core/localization/LuneLocalization.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <string_view>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

struct PatternDeleter
{
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter
{
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

QString text(FcPattern* font, const char* key)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, key, 0, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

// Whether the font holds Chinese text, and so its full-width punctuation.
bool writesChinese(FcPattern* font)
{
    FcLangSet* languages = nullptr;
    return FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
           FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("zh-cn")) != FcLangDifferentLang;
}

// The user's sans-serif for text of `language` (an RFC 3066 tag), as fontconfig orders it: the
// first font of the order, or for English the first that holds no Chinese. Fontconfig adds the
// locale's languages to every request, so under a Chinese locale an English one starts with the
// CJK font too. Its `key` (FC_FAMILY, FC_FILE); nothing when no font qualifies.
QString sansSerif(const char* language, const char* key)
{
    const std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
        FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    const bool latin = std::string_view(language) == "en";
    for (int index = 0; fonts && index < fonts->nfont; ++index) {
        FcPattern* font = fonts->fonts[index];
        if (!latin || !writesChinese(font))
            return text(font, key);
    }
    return {};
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
    const QString latin = sansSerif("en", FC_FAMILY);
    const QString chinese = sansSerif("zh-cn", FC_FAMILY);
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
    const QString file = sansSerif("en", FC_FILE);
    const int registered = QFontDatabase::addApplicationFont(file);
    if (registered >= 0)
        QFontDatabase::removeApplicationFont(registered);
}

} // namespace ferrolune

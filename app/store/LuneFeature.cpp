/*
 * Answers a feature's name, symbol and search words from its row in luneFeatureTable, translating
 * only the name.
 */
#include "app/store/LuneFeature.h"

#include "core/localization/LuneL.h"

#include <QString>

namespace ferrolune {

namespace {

const LuneFeatureDeclaration& declaration(LuneFeature feature)
{
    // Indexing by enum value works because a static_assert keeps the rows in enum order.
    return luneFeatureTable[static_cast<std::size_t>(feature)];
}

} // namespace

QString titleKey(LuneFeature feature)
{
    return declaration(feature).titleKey.toString();
}

QString title(LuneFeature feature)
{
    return LuneL(titleKey(feature));
}

QString symbol(LuneFeature feature)
{
    return declaration(feature).symbol.toString();
}

QString searchKeywords(LuneFeature feature)
{
    return declaration(feature).keywords.toString();
}

} // namespace ferrolune

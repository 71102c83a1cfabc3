#pragma once

#include <QString>
#include <QStringList>

namespace ferrolune {

// Joins names shown to a person in the interface language's way: "、" in Chinese, ", " in
// English. Every list of names a view shows or speaks is joined here.
class LuneList final
{
public:
    LuneList() = delete;

    // The names in order; the empty text for none. A name's own braces stay text.
    static QString join(const QStringList& names);
};

} // namespace ferrolune

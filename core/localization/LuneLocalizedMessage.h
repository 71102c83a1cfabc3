#pragma once

#include <QString>
#include <QStringList>

namespace ferrolune {

// A user-visible text: its Chinese template ("已发现 {0} 个 Agent…") is its one
// identity, the values put into its placeholders travel beside it.
struct LuneLocalizedMessage
{
    QString key;
    QStringList arguments = {};

    friend bool operator==(const LuneLocalizedMessage&, const LuneLocalizedMessage&) = default;
};

} // namespace ferrolune

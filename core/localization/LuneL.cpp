#include "core/localization/LuneL.h"

#include <QRegularExpression>

namespace ferrolune {

// Interim rendering in the source language until the catalog lands.
// TODO(#4): render through the shared localization and its English catalog.
QString LuneL(const LuneLocalizedMessage& message)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\d+)\\}"));
    QString result;
    qsizetype cursor = 0;
    auto it = placeholder.globalMatch(message.key);
    while (it.hasNext()) {
        const auto match = it.next();
        bool ok = false;
        const auto index = match.captured(1).toLongLong(&ok);
        if (!ok || index < 0 || index >= message.arguments.size())
            continue;
        result += QStringView(message.key).mid(cursor, match.capturedStart() - cursor);
        result += message.arguments.at(index);
        cursor = match.capturedEnd();
    }
    result += QStringView(message.key).mid(cursor);
    return result;
}

} // namespace ferrolune

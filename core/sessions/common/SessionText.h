#pragma once

#include "hooksupport/Uuid.h"

#include <QString>
#include <optional>

namespace ferrolune {

// Text checks the session readers apply to what other programs wrote.
class SessionText
{
public:
    SessionText() = delete;

    // Any scalar of the general categories Cc or Cf.
    static bool holdsControlOrFormat(const QString& text);
    // The title of a session that has none of its own: "<name> · <detail>". Neither part brings
    // what a title may not hold (Cc and Cf scalars, lone surrogates); each is trimmed, and one
    // left empty is left out.
    static QString fallbackTitle(const QString& name, const QString& detail);
    // A "/"-separated piece that is "." or "..".
    static bool holdsDotPiece(const QString& text);
    // The first `count` user-perceived characters.
    static QString prefixCharacters(const QString& text, int count);
    static qsizetype characterCount(const QString& text);
    // The last path component, trailing slashes ignored; "/" for the root.
    static QString lastPathComponent(const QString& path);
    // The UUID a text holds in its standard form, either letter case.
    static std::optional<Uuid> uuid(const QString& text);
    static bool isUuid(const QString& text) { return uuid(text).has_value(); }
    // The home directory of the running user as the system reports it.
    static QString systemHome();
};

} // namespace ferrolune

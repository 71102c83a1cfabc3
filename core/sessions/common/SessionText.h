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

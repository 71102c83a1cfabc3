#pragma once

#include <QString>
#include <QStringList>

namespace ferrolune {

// Turns a path under a system alias directory into the path the file system resolves it to,
// where that alias is a link to the same path under "/private". Linux keeps /tmp, /var and /etc
// as real directories, so there the path comes back as it went in.
class PhysicalAlias final
{
public:
    PhysicalAlias() = delete;

    static inline const QStringList systemAliases{QStringLiteral("/tmp"), QStringLiteral("/var"),
                                                  QStringLiteral("/etc")};

    static QString physicalAlias(const QString& path, const QStringList& aliases = systemAliases);
};

} // namespace ferrolune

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
    // Linux's counterpart: system-made links sit in "/" (/bin -> usr/bin, /home -> var/home on
    // image-based systems). When the first component of the absolute `path` is a symbolic link,
    // it is replaced by its target; nothing deeper is resolved.
    static QString throughRootLink(const QString& path);
};

} // namespace ferrolune

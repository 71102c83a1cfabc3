#pragma once

#include <QString>
#include <QStringList>

namespace ferrolune {

// The directories where agents' command-line programs are usually installed, in search order.
class CommandDirectories final
{
public:
    CommandDirectories() = delete;

    // <home>/.local/bin, <home>/.npm-global/bin, Homebrew's bin directory on Linux and
    // /usr/local/bin. The home is used as given.
    static QStringList standard(const QString& home);
};

} // namespace ferrolune

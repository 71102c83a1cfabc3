#include "platform/CommandDirectories.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QStringList CommandDirectories::standard(const QString& home)
{
    return {home + u"/.local/bin"_s, home + u"/.npm-global/bin"_s, u"/home/linuxbrew/.linuxbrew/bin"_s,
            u"/usr/local/bin"_s};
}

} // namespace ferrolune

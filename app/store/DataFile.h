#pragma once

#include <QString>

namespace ferrolune {

// A file directly inside the data directory.
inline QString dataFile(const QString& directory, const QString& name)
{
    return directory + u'/' + name;
}

} // namespace ferrolune

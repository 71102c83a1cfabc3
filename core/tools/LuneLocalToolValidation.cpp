#include "core/tools/LuneLocalToolValidation.h"

#include <sys/stat.h>

namespace ferrolune {

bool LuneLocalToolValidation::directoryExists(const QString& path)
{
    if (!path.startsWith(u'/') || path.contains(QChar(u'\0')))
        return false;
    const QByteArray bytes = path.toUtf8();
    if (bytes.size() > 4096)
        return false;
    struct stat status
    {};
    return ::stat(bytes.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace ferrolune

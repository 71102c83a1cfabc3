#include "core/tools/LuneLocalToolValidation.h"

#include <QSet>
#include <sys/stat.h>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

qsizetype utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

bool hasNul(const QString& text)
{
    return text.contains(QChar(u'\0'));
}

bool nameAcceptable(const QString& name)
{
    return !name.trimmed().isEmpty() && utf8Size(name) <= LuneLocalToolValidation::maximumNameBytes;
}

} // namespace

bool LuneLocalToolValidation::absoluteDirectory(const QString& path)
{
    return path.startsWith(u'/') && !hasNul(path) && utf8Size(path) <= maximumDirectoryBytes;
}

bool LuneLocalToolValidation::commandAcceptable(const QString& command)
{
    return !hasNul(command) && utf8Size(command) <= maximumCommandBytes;
}

bool LuneLocalToolValidation::valid(const LuneQuickAction& action)
{
    return nameAcceptable(action.name) && !action.command.trimmed().isEmpty() &&
           commandAcceptable(action.command) && absoluteDirectory(action.directory);
}

bool LuneLocalToolValidation::valid(const LuneSavedView& view)
{
    if (!nameAcceptable(view.name) || view.panes.isEmpty() || view.panes.size() > maximumPanes)
        return false;
    QSet<QUuid> ids;
    for (const LuneSavedPane& pane : view.panes) {
        if (ids.contains(pane.id) || !absoluteDirectory(pane.directory) || !commandAcceptable(pane.command))
            return false;
        ids.insert(pane.id);
    }
    return true;
}

bool LuneLocalToolValidation::directoryExists(const QString& path)
{
    if (!absoluteDirectory(path))
        return false;
    struct stat status
    {};
    return ::stat(path.toUtf8().constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

QString LuneLocalToolValidation::shellQuote(const QString& text)
{
    QString quoted = text;
    quoted.replace(u"'"_s, u"'\\''"_s);
    return u'\'' + quoted + u'\'';
}

} // namespace ferrolune

#include "platform/LoginShell.h"

#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace ferrolune {

using namespace Qt::StringLiterals;

QString LoginShell::path()
{
    std::vector<char> buffer(16384);
    passwd entry = {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_shell)
        return fallback;
    return choose(QString::fromLocal8Bit(found->pw_shell));
}

QString LoginShell::choose(const QString& candidate)
{
    const QString name = QFileInfo(candidate).fileName();
    if (!candidate.startsWith(u'/') || candidate.contains(u' ') || candidate.contains(u'\t') ||
        (name != u"bash"_s && name != u"zsh"_s))
        return fallback;
    const QByteArray bytes = candidate.toLocal8Bit();
    return QFileInfo(candidate).isFile() && ::access(bytes.constData(), X_OK) == 0 ? candidate : fallback;
}

LoginShell::Flavour LoginShell::flavour(const QString& shell)
{
    return QFileInfo(shell).fileName() == u"zsh"_s ? Flavour::zsh : Flavour::bash;
}

} // namespace ferrolune

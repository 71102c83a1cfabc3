#include "platform/BuildInfo.h"
#include "platform/DataDirectory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;
using namespace ferrolune;

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"Ferrolune"_s);
    QCoreApplication::setApplicationVersion(BuildInfo::version());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Watches the sessions, quotas and hook events of your AI coding agents."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(application);

    QTextStream out(stdout);
    out << u"Ferrolune "_s << BuildInfo::version() << u" ("_s << BuildInfo::buildProfile() << u")\n"_s;
    out << u"Data directory: "_s << DataDirectory::path() << u'\n';
    return 0;
}

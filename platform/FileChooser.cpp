#include "platform/FileChooser.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;

// One pattern of a portal filter: 0 for a glob, 1 for a MIME type.
struct FilterPattern
{
    uint kind = 0;
    QString pattern;
};

struct Filter
{
    QString name;
    QList<FilterPattern> patterns;
};

QDBusArgument& operator<<(QDBusArgument& argument, const FilterPattern& pattern)
{
    argument.beginStructure();
    argument << pattern.kind << pattern.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FilterPattern& pattern)
{
    argument.beginStructure();
    argument >> pattern.kind >> pattern.pattern;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const Filter& filter)
{
    argument.beginStructure();
    argument << filter.name << filter.patterns;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Filter& filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.patterns;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace ferrolune

Q_DECLARE_METATYPE(ferrolune::FilterPattern)
Q_DECLARE_METATYPE(ferrolune::Filter)

namespace ferrolune {

FileChooser::FileChooser(Fallback fallback, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_fallback(std::move(fallback)), m_bus(std::move(bus))
{
    qDBusRegisterMetaType<FilterPattern>();
    qDBusRegisterMetaType<QList<FilterPattern>>();
    qDBusRegisterMetaType<Filter>();
    qDBusRegisterMetaType<QList<Filter>>();
}

QString FileChooser::startFolder(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void FileChooser::open(const QString& title, const QString& folder, std::optional<quint64> x11Window)
{
    if (m_open)
        return;
    m_open = true;
    const QString start = startFolder(folder);
    if (askPortal(title, start, x11Window))
        return;
    if (m_fallback)
        m_fallback(title, start, *this);
    else
        finish(Outcome::failed);
}

bool FileChooser::askPortal(const QString& title, const QString& folder, std::optional<quint64> x11Window)
{
    QDBusConnection& bus = m_bus;
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(portalService).value())
        return false;
    const QString token = u"ferrolune_"_s + QUuid::createUuid().toString(QUuid::Id128);
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    // Subscribe before asking, so a quick answer is not missed.
    m_requestPath = portalPath + u"/request/"_s + sender + u'/' + token;
    bus.connect(portalService, m_requestPath, u"org.freedesktop.portal.Request"_s, u"Response"_s, this,
                SLOT(portalResponded(uint, QVariantMap)));

    const Filter conversations{u"JSON, JSONL"_s, {{0, u"*.json"_s}, {0, u"*.jsonl"_s}, {1, u"text/plain"_s}}};
    const QVariantMap options{
        {u"handle_token"_s, token},
        {u"modal"_s, true},
        {u"filters"_s, QVariant::fromValue(QList<Filter>{conversations})},
        {u"current_filter"_s, QVariant::fromValue(conversations)},
        // A path as bytes ending in NUL; portals may ignore it.
        {u"current_folder"_s, QFile::encodeName(folder).append('\0')},
    };
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, u"org.freedesktop.portal.FileChooser"_s, u"OpenFile"_s);
    const QString parent = x11Window ? u"x11:"_s + QString::number(*x11Window, 16) : QString();
    call << parent << title << options;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    bus.disconnect(portalService, m_requestPath, u"org.freedesktop.portal.Request"_s, u"Response"_s, this,
                   SLOT(portalResponded(uint, QVariantMap)));
    // A portal without a file chooser counts as none; any other failure is the portal's answer.
    if (reply.errorName() == u"org.freedesktop.DBus.Error.UnknownMethod"_s ||
        reply.errorName() == u"org.freedesktop.DBus.Error.ServiceUnknown"_s)
        return false;
    finish(Outcome::failed);
    return true;
}

void FileChooser::portalResponded(uint response, const QVariantMap& results)
{
    m_bus.disconnect(portalService, m_requestPath, u"org.freedesktop.portal.Request"_s, u"Response"_s, this,
                     SLOT(portalResponded(uint, QVariantMap)));
    const QStringList uris = results.value(u"uris"_s).toStringList();
    if (response == 0 && !uris.isEmpty())
        finish(Outcome::chosen, QUrl(uris.constFirst()));
    else
        finish(response == 1 ? Outcome::cancelled : Outcome::failed);
}

void FileChooser::finish(Outcome outcome, const QUrl& url)
{
    m_open = false;
    Q_EMIT finished(outcome, outcome == Outcome::chosen ? url : QUrl());
}

} // namespace ferrolune

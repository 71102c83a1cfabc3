#include "core/servers/OpenCodeServerClient.h"

#include "core/json/JsonUniqueKeys.h"
#include "core/model/Cancelled.h"
#include "core/model/ProjectWorkspace.h"
#include "core/servers/OpenCodeServerError.h"
#include "core/sessions/common/SessionText.h"

#include <QCryptographicHash>
#include <QNetworkRequest>
#include <cmath>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype passwordLimit = 4096;
constexpr qsizetype idLimit = 256;
constexpr int titleLimit = 200;
constexpr int projectNameLimit = 100;
// The start of the year 3000 in UTC, in milliseconds since 1970.
constexpr double updatedLimit = 32503680000000.0;

[[noreturn]] void fail(OpenCodeServerError::Case reason)
{
    throw OpenCodeServerError(reason);
}

void checkCancelled(const QPointer<TaskCancellation>& cancellation)
{
    if (cancellation && cancellation->isCancelled())
        throw Cancelled();
}

const Json* member(const Json& object, const QString& key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key.toStdString());
    return found == object.end() ? nullptr : &*found;
}

std::optional<QString> stringMember(const Json& object, const QString& key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

bool validAddressText(const QString& address, const QUrl& url)
{
    if (!url.isValid() || !address.startsWith(u"http://"))
        return false;
    const QString authority = address.mid(7);
    const bool loopback = (authority.startsWith(u"127.0.0.1:") && url.host() == u"127.0.0.1") ||
                          (authority.startsWith(u"[::1]:") && url.host() == u"::1");
    if (!loopback || url.port() < 1 || url.port() > 65535)
        return false;
    if (address.contains(u'@') || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return false;
    return url.path().isEmpty() || url.path() == u"/";
}

} // namespace

OpenCodeServerClient::OpenCodeServerClient(const QString& address, OpenCodeServerProtocol dialect,
                                           const QString& password,
                                           std::shared_ptr<OpenCodeServerTransport> transport)
    : m_baseText(address), m_base(address, QUrl::StrictMode), m_dialect(dialect),
      m_transport(std::move(transport)), m_clientID(QUuid::createUuid())
{
    if (!validAddressText(address, m_base))
        fail(OpenCodeServerError::Case::invalidAddress);
    const QByteArray secret = password.toUtf8();
    if (secret.size() > passwordLimit || secret.contains('\0'))
        fail(OpenCodeServerError::Case::invalidAddress);
    if (!secret.isEmpty())
        m_authorization = "Basic " + ("opencode:" + secret).toBase64();
}

QString OpenCodeServerClient::sessionID(const QString& baseText, const QString& sourceID)
{
    const QByteArray digest =
        QCryptographicHash::hash(baseText.toUtf8() + '\n' + sourceID.toUtf8(), QCryptographicHash::Sha256);
    return sessionIDPrefix + QString::fromLatin1(digest.toHex());
}

QCoro::Task<OpenCodeServerSnapshot>
OpenCodeServerClient::snapshot(std::optional<OpenCodeServerSnapshot> reusing, double uptime,
                               QPointer<TaskCancellation> cancellation) const
{
    return read(*this, std::move(reusing), uptime, std::move(cancellation));
}

QCoro::Task<Json> OpenCodeServerClient::request(OpenCodeServerClient self, QString path, bool listing,
                                                QPointer<TaskCancellation> cancellation)
{
    checkCancelled(cancellation);
    QUrl url = self.m_base;
    url.setPath(path);
    if (listing)
        url.setQuery(u"limit=100"_s);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(4000);
    request.setRawHeader("Accept", "application/json");
    if (self.m_authorization)
        request.setRawHeader("Authorization", *self.m_authorization);
    const QByteArray body = co_await self.m_transport->read(request, cancellation);
    checkCancelled(cancellation);
    if (body.size() > bodyLimit)
        fail(OpenCodeServerError::Case::invalidResponse);
    Json value;
    try {
        value = parseJsonUniqueKeys(body);
    } catch (const std::exception&) {
        fail(OpenCodeServerError::Case::invalidResponse);
    }
    if (!value.is_object() && !value.is_array())
        fail(OpenCodeServerError::Case::invalidResponse);
    co_return value;
}

OpenCodeServerSnapshot::Directory OpenCodeServerClient::directory(const Json& reply, double uptime) const
{
    const OpenCodeServerDialect& dialect = OpenCodeServerDialect::of(m_dialect);
    const Json* listing = dialect.listingKey.isEmpty() ? &reply : member(reply, dialect.listingKey);
    if (!listing || !listing->is_array() || std::ssize(*listing) > listingLimit)
        fail(OpenCodeServerError::Case::invalidResponse);
    const QString home = SessionText::systemHome();
    OpenCodeServerSnapshot::Directory result;
    result.readAt = uptime;
    for (const Json& entry : *listing) {
        if (!entry.is_object())
            fail(OpenCodeServerError::Case::invalidResponse);
        const auto sourceID = stringMember(entry, u"id"_s);
        if (!sourceID || sourceID->isEmpty() || sourceID->toUtf8().size() > idLimit ||
            std::any_of(sourceID->begin(), sourceID->end(), [](QChar c) { return c.unicode() < 0x20; }) ||
            result.sourceIDs.contains(*sourceID))
            fail(OpenCodeServerError::Case::invalidResponse);
        const Json* time = member(entry, u"time"_s);
        const Json* updated = time ? member(*time, u"updated"_s) : nullptr;
        if (!updated || !updated->is_number())
            fail(OpenCodeServerError::Case::invalidResponse);
        const double milliseconds = updated->get<double>();
        if (!std::isfinite(milliseconds) || milliseconds < 0 || milliseconds >= updatedLimit)
            fail(OpenCodeServerError::Case::invalidResponse);

        const Json* parent =
            dialect.directoryParent.isEmpty() ? &entry : member(entry, dialect.directoryParent);
        const std::optional<QString> folder =
            parent && parent->is_object() ? stringMember(*parent, u"directory"_s) : std::nullopt;
        AgentSession session;
        session.id = sessionID(m_baseText, *sourceID);
        const auto title = stringMember(entry, u"title"_s);
        session.title = title ? SessionText::prefixCharacters(*title, titleLimit) : u"OpenCode"_s;
        session.projectName =
            folder ? SessionText::prefixCharacters(SessionText::lastPathComponent(*folder), projectNameLimit)
                   : u"OpenCode"_s;
        session.provider = AgentProvider::openCode;
        session.phase = SessionPhase::unknown;
        session.updatedAt = instantFromUnix(milliseconds / 1000);
        session.evidence = EvidenceKind::agentReported;
        if (folder && !folder->isEmpty()) {
            if (const auto identity = ProjectWorkspace::identity(*folder, home)) {
                session.workspaceKey = identity->key;
                session.workspacePath = identity->path;
            } else {
                session.workspaceKey = ProjectWorkspace::notAProjectKey;
            }
        }
        result.sourceIDs.insert(*sourceID);
        result.rows.append({*sourceID, std::move(session)});
    }
    return result;
}

QCoro::Task<OpenCodeServerSnapshot> OpenCodeServerClient::read(OpenCodeServerClient self,
                                                               std::optional<OpenCodeServerSnapshot> reusing,
                                                               double uptime,
                                                               QPointer<TaskCancellation> cancellation)
{
    const OpenCodeServerDialect& dialect = OpenCodeServerDialect::of(self.m_dialect);
    const Json information = co_await request(self, dialect.informationPath, false, cancellation);
    if (!information.is_object())
        fail(OpenCodeServerError::Case::invalidResponse);
    const auto version = stringMember(information, u"version"_s);
    if (!version || !dialect.accepts(*version))
        fail(OpenCodeServerError::Case::unsupportedVersion);
    if (dialect.requiresHealthy) {
        const Json* healthy = member(information, u"healthy"_s);
        if (!healthy || !healthy->is_boolean() || !healthy->get<bool>())
            fail(OpenCodeServerError::Case::invalidResponse);
    }

    const Json statusReply = co_await request(self, dialect.statusPath, false, cancellation);
    if (!statusReply.is_object())
        fail(OpenCodeServerError::Case::invalidResponse);
    const Json* statuses =
        dialect.statusKey.isEmpty() ? &statusReply : member(statusReply, dialect.statusKey);
    if (!statuses || !statuses->is_object() || std::ssize(*statuses) > statusLimit)
        fail(OpenCodeServerError::Case::invalidResponse);
    QSet<QString> running;
    for (const auto& [key, value] : statuses->items()) {
        if (stringMember(value, u"type"_s) == dialect.runningType)
            running.insert(QString::fromStdString(key));
    }

    const bool reuse =
        reusing && reusing->clientID == self.m_clientID && reusing->version == *version &&
        reusing->directory.readAt <= uptime && uptime < reusing->directory.readAt + listingLifetime &&
        std::all_of(running.begin(), running.end(), [&](const QString& id) {
            return reusing->directory.sourceIDs.contains(id) || reusing->unmatchedRunningIDs.contains(id);
        });
    OpenCodeServerSnapshot result;
    if (reuse) {
        result.directory = reusing->directory;
    } else {
        const Json listing = co_await request(self, dialect.listingPath, true, cancellation);
        result.directory = self.directory(listing, uptime);
    }

    for (const auto& [sourceID, row] : std::as_const(result.directory.rows)) {
        AgentSession session = row;
        const auto status = statuses->find(sourceID.toStdString());
        if (status != statuses->end()) {
            const auto type = stringMember(*status, u"type"_s);
            if (!type || !dialect.knowsStatus(*type))
                fail(OpenCodeServerError::Case::invalidResponse);
            if (*type == dialect.runningType)
                session.phase = SessionPhase::running;
        }
        result.sessions.append(std::move(session));
    }
    result.version = *version;
    result.isVerifiedVersion = dialect.isVerified(*version);
    result.clientID = self.m_clientID;
    result.unmatchedRunningIDs = running - result.directory.sourceIDs;
    co_return result;
}

} // namespace ferrolune

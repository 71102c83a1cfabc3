#pragma once

#include "core/json/JsonText.h"
#include "core/model/AgentProvider.h"
#include "core/model/TaskCancellation.h"
#include "core/model/UsageSnapshot.h"
#include "core/usage/AccountUsageEndpoints.h"
#include "core/usage/AccountUsageTransport.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace ferrolune {

// Reads the quota or credit of the account signed in to WorkBuddy or Kimi Code, reusing the
// credential the agent stored and sending one request to the vendor. Never writes the agents'
// files. An immutable value: copies share only the transport.
class AccountUsageReader
{
public:
    static constexpr qint64 maximumCredentialBytes = 131072;

    AccountUsageReader(QString home, std::shared_ptr<AccountUsageTransport> transport,
                       QHash<QString, QString> environment,
                       AccountUsageEndpoints endpoints = AccountUsageEndpoints::configured());

    // The providers with account quota, in the order they are shown: WorkBuddy, Kimi Code.
    static const QList<AgentProvider>& providers();

    // Where the provider's credential file is; throws AccountUsageReadError (unsupported,
    // or notSignedIn for Kimi Code without a data root).
    QString credentialURL(const AgentProvider& provider) const;
    // Whether the credential file is there and readable; reads no content.
    bool isAvailable(const AgentProvider& provider) const;
    // One complete read. Throws AccountUsageReadError, or Cancelled.
    QCoro::Task<UsageSnapshot> read(AgentProvider provider,
                                    QPointer<TaskCancellation> cancellation = {}) const;

    // The credential file's bytes, opened once without following a link at or below home.
    QByteArray readCredential(const QString& path) const;

    // The request for each vendor, built from the decoded credential.
    AccountUsageRequest workBuddyRequest(const Json& credential, const QString& credentialPath) const;
    AccountUsageRequest kimiCodeRequest(const Json& credential) const;

    // The vendors' answers, all or nothing: AccountUsageReadError(invalidResponse) otherwise.
    static UsageSnapshot parseWorkBuddy(const QByteArray& body, Instant now);
    static UsageSnapshot parseKimiCode(const QByteArray& body, Instant now);

private:
    // Opens `path` for reading, refusing a link on the way; -1 when it cannot.
    int openCredential(const QString& path) const;
    bool isSignedOut(const QString& credentialPath) const;

    QString m_home;
    // The home with its links resolved once: links above it are the system's, not an attack.
    QString m_realHome;
    std::shared_ptr<AccountUsageTransport> m_transport;
    QHash<QString, QString> m_environment;
    AccountUsageEndpoints m_endpoints;
};

} // namespace ferrolune

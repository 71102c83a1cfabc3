#include "core/usage/AccountUsageEndpoints.h"

#include "core/model/AgentCatalog.h"
#include "core/usage/AccountUsageReadError.h"
#include "platform/BuildInfo.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

QString setting(const QString& key)
{
    return BuildInfo::value(key).value_or(QVariant()).toString().trimmed();
}

QUrl httpsService(const QString& host)
{
    if (host.isEmpty())
        return {};
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(host);
    return url.isValid() ? url : QUrl();
}

} // namespace

bool AccountUsageEndpoints::reads(const AgentProvider& provider) const
{
    if (provider == AgentProvider::workBuddy)
        return !workBuddyService.isEmpty();
    if (provider == AgentProvider::kimiCode)
        return !kimiCodeService.isEmpty();
    return false;
}

std::optional<QString> AccountUsageEndpoints::unreadNotice(const AgentProvider& provider)
{
    if (AgentCatalog::descriptor(provider).quota != AgentDescriptor::Quota::accountUsage ||
        configured().reads(provider))
        return std::nullopt;
    // The words of the refusal a read of it meets.
    return AccountUsageReadError(AccountUsageReadError::Case::unsupported).message();
}

AccountUsageEndpoints AccountUsageEndpoints::configured()
{
    AccountUsageEndpoints endpoints;
    endpoints.workBuddyService = httpsService(setting(u"FerroluneWorkBuddyUsageHost"_s));
    endpoints.kimiCodeService = httpsService(setting(u"FerroluneKimiCodeUsageHost"_s));
    for (const QString& domain : setting(u"FerroluneWorkBuddyDomains"_s).split(u',', Qt::SkipEmptyParts))
        endpoints.workBuddyDomains.append(domain.trimmed());
    return endpoints;
}

} // namespace ferrolune

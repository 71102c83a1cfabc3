#include "core/usage/AccountUsageReadError.h"
#include "core/usage/AccountUsageReader.h"
#include "core/usage/AccountUsageValues.h"
#include "platform/BuildInfo.h"

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = AccountUsageReadError::Case;

QNetworkRequest requestTo(const QUrl& service, const QString& path)
{
    QUrl url = service;
    url.setPath(path);
    QNetworkRequest request(url);
    request.setTransferTimeout(60000);
    return request;
}

void setCommonHeaders(QNetworkRequest& request)
{
    request.setRawHeader("User-Agent", (u"Ferrolune/"_s + BuildInfo::version()).toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
}

} // namespace

AccountUsageRequest AccountUsageReader::workBuddyRequest(const Json& credential,
                                                         const QString& credentialPath) const
{
    const Json* auth = AccountUsageValues::member(credential, "auth");
    const Json* account = AccountUsageValues::member(credential, "account");
    if (isSignedOut(credentialPath) || credential.empty() || !auth || !auth->is_object() || !account ||
        !account->is_object())
        throw AccountUsageReadError(Case::notSignedIn);

    const auto token = AccountUsageValues::header(AccountUsageValues::member(*auth, "accessToken"));
    if (!token || token->split(u'.', Qt::SkipEmptyParts).size() != 3)
        throw AccountUsageReadError(Case::protectedCredential);

    const auto uid = AccountUsageValues::header(AccountUsageValues::member(*account, "uid"));
    const auto domain = AccountUsageValues::header(AccountUsageValues::member(*auth, "domain"));
    if (!uid || !domain || !m_endpoints.workBuddyDomains.contains(*domain) ||
        m_endpoints.workBuddyService.isEmpty())
        throw AccountUsageReadError(Case::unsupported);
    const auto enterprise = AccountUsageValues::header(AccountUsageValues::member(*account, "enterpriseId"));

    AccountUsageRequest result;
    result.request =
        requestTo(m_endpoints.workBuddyService, enterprise ? u"/v2/billing/meter/get-enterprise-user-usage"_s
                                                           : u"/billing/meter/get-user-resource-summary"_s);
    result.method = "POST";
    result.body = "{}";
    QNetworkRequest& request = result.request;
    request.setRawHeader("Authorization", (u"Bearer "_s + *token).toUtf8());
    request.setRawHeader("X-User-Id", uid->toUtf8());
    request.setRawHeader("X-Domain", domain->toUtf8());
    if (enterprise) {
        request.setRawHeader("X-Enterprise-Id", enterprise->toUtf8());
        request.setRawHeader("X-Tenant-Id", enterprise->toUtf8());
    }
    request.setRawHeader("X-IDE-Type", "WorkBuddy");
    request.setRawHeader("X-IDE-Name", "WorkBuddy");
    request.setRawHeader("X-Product", "WorkBuddy");
    request.setRawHeader("Accept-Language", "zh");
    setCommonHeaders(request);
    return result;
}

AccountUsageRequest AccountUsageReader::kimiCodeRequest(const Json& credential) const
{
    const auto token = AccountUsageValues::header(AccountUsageValues::member(credential, "access_token"));
    if (!token)
        throw AccountUsageReadError(Case::notSignedIn);
    if (m_endpoints.kimiCodeService.isEmpty())
        throw AccountUsageReadError(Case::unsupported);
    AccountUsageRequest result;
    result.request = requestTo(m_endpoints.kimiCodeService, u"/coding/v1/usages"_s);
    result.request.setRawHeader("Authorization", (u"Bearer "_s + *token).toUtf8());
    setCommonHeaders(result.request);
    return result;
}

} // namespace ferrolune

/*
 * Gathers one overview of Codex: threads as sessions with their models and log paths, and the
 * account's quota windows. readOverview reads the account key first, follows the thread pages by
 * cursor, and asks for the limits last, handing the answers to decodeThread and decodeUsage. A
 * malformed thread or page throws and ends the whole read, whereas a failed limits read only
 * leaves a message in usageError, so the sessions already read survive it.
 */
#include "core/codex/appserver/CodexAnswerFields.h"
#include "core/codex/appserver/CodexReadOnlyClient.h"
#include "core/localization/LuneL.h"
#include "core/model/Cancelled.h"
#include "core/sessions/common/SessionText.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ferrolune {

namespace {

using namespace Qt::StringLiterals;
using Fields = CodexAnswerFields;
using Case = CodexReadErrorCase;

// With 100 threads asked for per page, five pages put the reach of one overview at 500 threads.
constexpr int threadPages = 5;
constexpr int threadsPerPage = 100;
// Counts over all pages together, not per page.
constexpr qsizetype maximumActivityFiles = 100;

// The window's label: its limit's name and its length, as one text of the catalogue, so that a
// view shows it in the language of the moment.
QString windowLabel(const QString& limitName, const Json& window)
{
    // A window without a length still gets a label, just without a duration.
    const std::optional<qint64> minutes = Fields::integer(window, "windowDurationMins");
    if (!minutes)
        return LuneL(u"{0} · 额度窗口"_s, limitName);
    if (*minutes == 300)
        return LuneL(u"{0} · 5 小时"_s, limitName);
    // 7 days of 24 hours of 60 minutes make 10080. A length with no case of its own, such as 90,
    // is shown in minutes.
    if (*minutes == 10080)
        return LuneL(u"{0} · 每周"_s, limitName);
    return LuneL(u"{0} · {1} 分钟"_s, limitName, QString::number(*minutes));
}

// Turns NaN and infinities into an absent value, so callers have only absence to handle.
std::optional<double> finite(std::optional<double> value)
{
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// The limits of a usage answer by identifier, in ascending order of the identifier.
std::vector<std::pair<std::string, const Json*>> limitSources(const Json& response)
{
    std::vector<std::pair<std::string, const Json*>> sources;
    // The map counts only when it has entries and all of them are objects; a single bad entry
    // sends the whole answer to the `rateLimits` fallback. The returned pointers reach into
    // `response`, which must outlive them.
    if (const Json* byID = Fields::object(response, "rateLimitsByLimitId");
        byID && !byID->empty() &&
        std::all_of(byID->begin(), byID->end(), [](const Json& limit) { return limit.is_object(); })) {
        for (auto entry = byID->begin(); entry != byID->end(); ++entry)
            sources.emplace_back(entry.key(), &entry.value());
    } else if (const Json* single = Fields::object(response, "rateLimits")) {
        // The lone limit has no key of its own, so this one stands in and shows up in window ids
        // as "codex:primary".
        sources.emplace_back("codex", single);
    } else {
        throw CodexReadError(Case::invalidResponse);
    }
    std::stable_sort(sources.begin(), sources.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    return sources;
}

} // namespace

AgentSession CodexReadOnlyClient::decodeThread(const Json& thread)
{
    const std::optional<QString> id = Fields::string(thread, "id");
    const std::optional<double> updatedAt = finite(Fields::number(thread, "updatedAt"));
    // Later loops in readOverview dereference the id of each thread unchecked, relying on this
    // test having passed.
    if (!id || !SessionText::isUuid(*id) || !updatedAt)
        throw CodexReadError(Case::invalidResponse);
    const QString name = Fields::string(thread, "name").value_or(QString()).trimmed();
    const QString preview = Fields::string(thread, "preview").value_or(QString());
    const std::optional<QString> cwd = Fields::string(thread, "cwd");

    AgentSession session;
    session.id = sessionPrefix + *id;
    session.title = name;
    // The title falls back in steps: the trimmed name, then the first 100 characters of the
    // preview, then a fixed label.
    if (session.title.isEmpty())
        session.title = SessionText::prefixCharacters(preview, 100);
    if (session.title.isEmpty())
        session.title = LuneL(u"未命名对话"_s);
    session.projectName = cwd ? SessionText::lastPathComponent(*cwd) : u"Codex"_s;
    session.provider = AgentProvider::codex;
    session.phase = SessionPhase::unknown;
    session.summary = SessionText::prefixCharacters(preview, 500);
    session.updatedAt = instantFromUnix(*updatedAt);
    session.evidence = EvidenceKind::agentReported;
    return session.withWorkspace(cwd, SessionText::systemHome());
}

UsageSnapshot CodexReadOnlyClient::decodeUsage(const Json& response, Instant readAt)
{
    UsageSnapshot usage;
    usage.provider = AgentProvider::codex;
    usage.accountLabel = LuneL(u"Codex 当前账户"_s);
    usage.updatedAt = readAt;
    for (const auto& [identifier, limit] : limitSources(response)) {
        const QString limitID = QString::fromStdString(identifier);
        const QString limitName = Fields::string(*limit, "limitName").value_or(limitID);
        // A limit yields up to two windows, and an absent one is skipped. The window name is part
        // of the id, which keeps the two windows of one limit apart.
        for (const char* windowName : {"primary", "secondary"}) {
            const Json* window = Fields::object(*limit, windowName);
            if (!window)
                continue;
            QuotaWindow quota;
            quota.id = limitID + u':' + QString::fromLatin1(windowName);
            quota.label = windowLabel(limitName, *window);
            // A missing or non-finite percentage stays empty, but the window is still listed.
            quota.usedPercent = finite(Fields::number(*window, "usedPercent"));
            if (const std::optional<double> resetsAt = finite(Fields::number(*window, "resetsAt")))
                quota.resetsAt = instantFromUnix(*resetsAt);
            usage.windows.append(quota);
        }
    }
    return usage;
}

std::optional<QString> CodexReadOnlyClient::readAccountKey()
{
    const Json response = request(CodexReadMethod::account, Json{{"refreshToken", false}});
    const Json* account = Fields::object(response, "account");
    if (!account)
        return std::nullopt;
    const std::optional<QString> type = Fields::string(*account, "type");
    const std::optional<QString> email = Fields::string(*account, "email");
    // Without both a type and a non-empty email there is no key, rather than a digest of
    // incomplete data that could match another account.
    if (!type || !email || email->isEmpty())
        return std::nullopt;
    // The type goes into the digest too, so the same email under another account type gives a
    // different key.
    return Fields::digest(*type + u':' + *email);
}

CodexReadResult CodexReadOnlyClient::readOverview(bool sessionsEnabled, bool usageEnabled)
{
    CodexReadResult result;
    result.sessionsRead = sessionsEnabled;
    result.usageRead = usageEnabled;
    // With both parts switched off, no request is made and the result carries little more than its
    // read time.
    if (sessionsEnabled || usageEnabled)
        result.accountKey = readAccountKey();

    std::optional<std::string> cursor;
    for (int page = 0; sessionsEnabled && page < threadPages; ++page) {
        Json params{{"limit", threadsPerPage}, {"sortKey", "updated_at"}, {"useStateDbOnly", true}};
        if (cursor)
            params["cursor"] = *cursor;
        const Json response = request(CodexReadMethod::threads, std::move(params));
        const Json* threads = Fields::objectArray(response, "data");
        if (!threads)
            throw CodexReadError(Case::invalidResponse);
        // This pass comes first because decodeThread throws on a thread without a valid id; the
        // two loops below depend on that.
        for (const Json& thread : *threads)
            result.sessions.append(decodeThread(thread));
        // One instant for the whole page, so its model configurations share the same read time.
        const Instant pageReadAt = currentInstant();
        for (const Json& thread : *threads) {
            const QString key = sessionPrefix + *Fields::string(thread, "id");
            const auto model = thread.find("model");
            // A thread may turn up again on a later page. The later entry wins, and if it gives no
            // configuration the earlier one is removed.
            if (const auto configuration =
                    CodexModelConfiguration::make(model == thread.end() ? nullptr : &*model, pageReadAt))
                result.modelConfigurations.insert(key, *configuration);
            else
                result.modelConfigurations.remove(key);
        }
        for (const Json& thread : *threads) {
            // The hash holds one path per session, so a repeated thread does not use up the cap.
            if (result.activityFiles.size() >= maximumActivityFiles)
                break;
            const std::optional<QString> path = Fields::string(thread, "path");
            if (path && path->startsWith(u'/'))
                result.activityFiles.insert(sessionPrefix + *Fields::string(thread, "id"), *path);
        }
        const auto next = response.find("nextCursor");
        cursor = next != response.end() && next->is_string() ? std::optional(next->get<std::string>())
                                                             : std::nullopt;
        if (!cursor)
            break;
        // Reached only while a cursor remains. Pages 0 to 3 store false and page 4 stores true; if
        // page 4 brings no cursor, the break above comes first and the flag stays false.
        result.hasMoreThreads = page == threadPages - 1;
    }

    if (usageEnabled) {
        try {
            const Json response = request(CodexReadMethod::limits, Json{{"excludeResetCreditDetails", true},
                                                                        {"supportsLunaReserve", false}});
            // Set before the windows are decoded, so the key is kept even when decodeUsage throws.
            if (const std::optional<QString> accountID = Fields::string(response, "accountId"))
                result.quotaAccountKey = Fields::digest(*accountID);
            result.usage = decodeUsage(response, currentInstant());
        } catch (const CodexReadError& error) {
            result.usageError = error.errorDescription();
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            result.usageError = LuneL(u"Codex 暂时无法提供此项信息，请检查 Codex 登录状态后重试。"_s);
        }
    }
    result.readAt = currentInstant();
    return result;
}

} // namespace ferrolune

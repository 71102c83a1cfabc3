#include "app/usage/AccountUsageController.h"

#include "core/json/JsonText.h"
#include "core/localization/LuneL.h"
#include "core/model/Cancelled.h"
#include "core/storage/DurableArchiveWriter.h"
#include "core/usage/AccountUsageReadError.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace ferrolune {

AccountUsageController::AccountUsageController(const QString& dataDirectory, AccountUsageReader reader,
                                               std::function<double()> clock, QObject* parent)
    : AccountUsageControllerInterface(parent), m_reader(std::move(reader)),
      m_preferencesPath(QDir::cleanPath(dataDirectory + u"/account-usage-preferences.json"_s)),
      m_clock(std::move(clock)), m_lifetime(std::make_shared<AccountUsageController*>(this))
{
    loadPreferences();
}

AccountUsageController::~AccountUsageController()
{
    m_lifetime.reset();
    for (const auto& cancellation : std::as_const(m_tasks))
        if (cancellation)
            cancellation->cancel();
}

void AccountUsageController::loadPreferences()
{
    try {
        const auto bytes = DurableArchiveWriter::read(m_preferencesPath, maximumPreferencesBytes);
        if (!bytes)
            return;
        const Json document = parseJson(*bytes);
        const auto version = document.at("schemaVersion");
        const auto enabled = document.at("kimiCodeEnabled");
        if (!version.is_number_integer() || version.get<std::int64_t>() != 1 || !enabled.is_boolean())
            throw std::runtime_error("unusable preferences");
        AccountUsageState state;
        state.enabled = enabled.get<bool>();
        m_states[AgentProvider::kimiCode] = state;
    } catch (const std::exception&) {
        m_preferencesBlocked = true;
        AccountUsageState state;
        state.error = LuneL(u"额度连接偏好无法读取，原文件已保留。"_s);
        m_states[AgentProvider::kimiCode] = state;
    }
}

void AccountUsageController::savePreferences(bool kimiCodeEnabled) const
{
    if (m_preferencesBlocked)
        throw std::runtime_error("preferences blocked");
    const QString directory = QFileInfo(m_preferencesPath).path();
    if (!QDir().mkpath(directory) || QFileInfo(directory).canonicalFilePath() != directory)
        throw std::runtime_error("preferences directory is not plain");
    // The version first, as every copy of this file was written.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["schemaVersion"] = 1;
    document["kimiCodeEnabled"] = kimiCodeEnabled;
    DurableArchiveWriter::write(QByteArray::fromStdString(document.dump()), m_preferencesPath);
}

QList<UsageSnapshot> AccountUsageController::snapshots() const
{
    QList<UsageSnapshot> result;
    for (const AgentProvider& provider : AccountUsageReader::providers()) {
        const auto it = m_states.constFind(provider);
        if (it != m_states.constEnd() && it->snapshot)
            result.append(*it->snapshot);
    }
    return result;
}

bool AccountUsageController::isAvailable(const AgentProvider& provider) const
{
    return m_reader.isAvailable(provider);
}

void AccountUsageController::setKimiEnabled(bool enabled)
{
    const AgentProvider& kimi = AgentProvider::kimiCode;
    if (!enabled) {
        // Switching off takes effect even when it cannot be stored.
        m_states[kimi].enabled = false;
        stop(kimi);
    }
    try {
        savePreferences(enabled);
        m_states[kimi].enabled = enabled;
        if (enabled)
            refresh(kimi);
    } catch (const std::exception&) {
        m_states[kimi].error = enabled ? LuneL(u"额度连接偏好无法保存，尚未连接。"_s)
                                       : LuneL(u"额度连接偏好无法保存；本次断开仍已生效。"_s);
    }
    Q_EMIT changed();
}

void AccountUsageController::setWorkBuddyEnabled(bool enabled)
{
    const AgentProvider& workBuddy = AgentProvider::workBuddy;
    const auto it = m_states.constFind(workBuddy);
    const bool unchanged = it != m_states.constEnd() && it->enabled == enabled;
    m_states[workBuddy].enabled = enabled;
    if (!enabled)
        stop(workBuddy);
    else if (!unchanged)
        refresh(workBuddy);
    Q_EMIT changed();
}

void AccountUsageController::refresh(const AgentProvider& provider)
{
    const auto it = m_states.find(provider);
    if (!m_active || it == m_states.end() || !it->enabled || m_tasks.contains(provider))
        return;
    const QUuid generation = QUuid::createUuid();
    m_generations[provider] = generation;
    m_lastAttempts[provider] = m_clock();
    it->refreshing = true;
    it->error.reset();
    // Owned by the read, which outlives a stop and even the controller.
    auto* cancellation = new TaskCancellation;
    m_tasks.insert(provider, cancellation);
    Q_EMIT changed();
    runRead(m_lifetime, m_reader, provider, generation, cancellation);
}

QCoro::Task<> AccountUsageController::runRead(std::weak_ptr<AccountUsageController*> controller,
                                              AccountUsageReader reader, AgentProvider provider,
                                              QUuid generation, QPointer<TaskCancellation> cancellation)
{
    std::optional<UsageSnapshot> snapshot;
    std::exception_ptr error;
    try {
        snapshot = co_await reader.read(provider, cancellation);
    } catch (...) {
        error = std::current_exception();
    }
    const bool cancelled = cancellation->isCancelled();
    cancellation->deleteLater();
    const auto alive = controller.lock();
    if (!alive || cancelled)
        co_return;
    (*alive)->apply(provider, generation, std::move(snapshot), error);
}

void AccountUsageController::apply(const AgentProvider& provider, QUuid generation,
                                   std::optional<UsageSnapshot> snapshot, std::exception_ptr error)
{
    if (m_generations.value(provider) != generation)
        return;
    // A read that ends after the controller went inactive leaves no balance behind.
    if (snapshot && !m_active)
        return;
    const auto it = m_states.find(provider);
    if (it != m_states.end()) {
        if (snapshot) {
            it->lastReadAt = snapshot->updatedAt;
            it->snapshot = std::move(snapshot);
            it->error.reset();
            it->recovery.reset();
        } else {
            // Never a stale balance beside an error; when it was last read stays.
            auto [message, recovery] = failure(provider, error);
            it->snapshot.reset();
            it->error = std::move(message);
            it->recovery = recovery;
        }
        it->refreshing = false;
    }
    m_tasks.remove(provider);
    Q_EMIT changed();
}

std::pair<QString, std::optional<AccountUsageRecovery>>
AccountUsageController::failure(const AgentProvider& provider, std::exception_ptr error)
{
    using Case = AccountUsageReadError::Case;
    const bool kimi = provider == AgentProvider::kimiCode;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AccountUsageReadError& readError) {
        switch (readError.reason()) {
        case Case::notSignedIn:
            return {readError.message(),
                    kimi ? std::optional(AccountUsageRecovery::kimiCodeLogin) : std::nullopt};
        case Case::signInExpired:
            if (kimi)
                return {
                    LuneL(
                        u"Kimi Code 的访问凭据已失效。请先打开 Kimi Code 后刷新；仍不可用时再登录。Kimi 桌面登录与它独立。"_s),
                    AccountUsageRecovery::kimiCodeLogin};
            return {readError.message(), std::nullopt};
        case Case::protectedCredential:
            return {readError.message(),
                    kimi ? std::nullopt : std::optional(AccountUsageRecovery::workBuddyCredits)};
        default:
            return {readError.message(), std::nullopt};
        }
    } catch (...) {
    }
    return {LuneL(u"额度读取失败，请稍后刷新。"_s), std::nullopt};
}

void AccountUsageController::stop(const AgentProvider& provider)
{
    m_generations[provider] = QUuid::createUuid();
    if (const auto task = m_tasks.take(provider))
        task->cancel();
    const auto it = m_states.find(provider);
    if (it != m_states.end()) {
        it->snapshot.reset();
        it->refreshing = false;
        it->error.reset();
        it->recovery.reset();
    }
    m_lastAttempts.remove(provider);
    Q_EMIT changed();
}

void AccountUsageController::configure(bool active)
{
    const bool wasActive = std::exchange(m_active, active);
    if (active) {
        if (!wasActive)
            for (const AgentProvider& provider : AccountUsageReader::providers())
                refresh(provider);
        return;
    }
    for (const AgentProvider& provider : AccountUsageReader::providers())
        stop(provider);
}

void AccountUsageController::refreshAll()
{
    const double now = m_clock();
    for (const AgentProvider& provider : AccountUsageReader::providers()) {
        const auto last = m_lastAttempts.constFind(provider);
        if (last == m_lastAttempts.constEnd() || now - *last >= refreshInterval)
            refresh(provider);
    }
}

} // namespace ferrolune

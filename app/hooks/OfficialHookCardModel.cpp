#include "app/hooks/OfficialHookCardModel.h"

#include "app/hooks/OfficialHookPreviewText.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/hooks/AgentHookProviderMapping.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentCatalog.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

OfficialHookCardModel::OfficialHookCardModel(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &OfficialHookCardModel::changed);
}

void OfficialHookCardModel::setStore(WorkbenchStore* store)
{
    if (!followStore(this, m_store, store, parts<&pageState<HookIntents>>, &OfficialHookCardModel::follow))
        return;
    shown();
    Q_EMIT storeChanged();
}

QString OfficialHookCardModel::provider() const
{
    return QString::fromLatin1(rawValue(m_provider));
}

void OfficialHookCardModel::setProvider(const QString& provider)
{
    const auto value = enumFromRawValue<AgentHookProvider>(provider.toStdString());
    if (!value || *value == m_provider)
        return;
    m_provider = *value;
    shown();
    Q_EMIT providerChanged();
}

void OfficialHookCardModel::setEnableQuota(bool value)
{
    if (m_enableQuota == value)
        return;
    m_enableQuota = value;
    Q_EMIT enableQuotaChanged();
}

void OfficialHookCardModel::setBackupConsent(bool value)
{
    if (m_backupConsent == value)
        return;
    m_backupConsent = value;
    Q_EMIT backupConsentChanged();
    Q_EMIT changed();
}

const HookIntents::State* OfficialHookCardModel::hooks() const
{
    return m_store ? &m_store->state().page<HookIntents>() : nullptr;
}

std::optional<HookIntents::Plan> OfficialHookCardModel::pendingPlan() const
{
    const HookIntents::State* state = hooks();
    if (!state || !state->pendingPlan || state->pendingPlan->provider != m_provider)
        return std::nullopt;
    return state->pendingPlan;
}

bool OfficialHookCardModel::enabled() const
{
    return hooks() && hooks()->enabled.contains(m_provider);
}

bool OfficialHookCardModel::quotaEnabled() const
{
    return hooks() && hooks()->quotaEnabled.contains(m_provider);
}

bool OfficialHookCardModel::busy() const
{
    return hooks() && hooks()->busy;
}

bool OfficialHookCardModel::offersQuota() const
{
    return m_provider == AgentHookProvider::claude;
}

std::optional<QString> OfficialHookCardModel::error() const
{
    if (!hooks())
        return std::nullopt;
    const auto found = hooks()->errors.find(m_provider);
    return found == hooks()->errors.end() ? std::nullopt : std::optional(found->second);
}

QString OfficialHookCardModel::errorText() const
{
    const std::optional<QString> shown = error();
    if (!shown || pendingPlan())
        return {};
    return LuneLocalization::shared().display(*shown);
}

bool OfficialHookCardModel::hasBackup() const
{
    return hooks() && hooks()->lastBackupURLs.contains(m_provider);
}

QString OfficialHookCardModel::backupRefusal() const
{
    return m_backupRefusal.text(provider());
}

void OfficialHookCardModel::shown()
{
    m_lastEnabled = enabled();
    const auto plan = pendingPlan();
    m_lastPlanID = plan ? std::optional(plan->id) : std::nullopt;
    if (plan)
        m_shownPlanID = plan->id;
    setEnableQuota(quotaEnabled());
    Q_EMIT changed();
}

void OfficialHookCardModel::follow()
{
    const bool nowEnabled = enabled();
    if (nowEnabled != m_lastEnabled) {
        m_lastEnabled = nowEnabled;
        setEnableQuota(quotaEnabled());
    }
    const auto plan = pendingPlan();
    const std::optional<QString> id = plan ? std::optional(plan->id) : std::nullopt;
    if (id != m_lastPlanID) {
        m_lastPlanID = id;
        setBackupConsent(false);
        if (id)
            m_shownPlanID = id;
        else
            setEnableQuota(quotaEnabled());
    }
    Q_EMIT changed();
}

QString OfficialHookCardModel::statusText() const
{
    return enabled() ? LuneL(u"事件采集已启用"_s) : LuneL(u"事件采集未启用"_s);
}

QString OfficialHookCardModel::capabilityText() const
{
    return LuneL(AgentCatalog::hooked(m_provider).hookSupport.capability);
}

QString OfficialHookCardModel::previewTitle() const
{
    return enabled() ? LuneL(u"预览接入设置"_s) : LuneL(u"预览并启用"_s);
}

OfficialHookPlanSheet OfficialHookCardModel::plan() const
{
    const auto pending = pendingPlan();
    if (!pending)
        return {};
    const bool removing = pending->operation == AgentConfigOperation::remove;
    const bool consentBlock = !removing || pending->requiresAction;
    const bool statusLine =
        AgentCatalog::descriptor(agentProvider(m_provider)).quota == AgentDescriptor::Quota::officialHook;
    QString limits;
    if (!removing)
        limits =
            statusLine
                ? LuneL(
                      u"单次输入超过 1 MiB、并发超过 4 或超时会丢弃本次事件。原状态栏命令最多运行 1 秒，输出上限 64 KiB；超限时可能暂时不显示。"_s)
                : LuneL(
                      u"单次输入超过 1 MiB、并发超过 4 或超时会丢弃本次事件。没有新的事件时，不推测任务已经完成。"_s);
    QString noChange;
    if (consentBlock && !pending->hasChanges)
        noChange = removing ? LuneL(u"本次只撤销 Ferrolune 的本机接入记录，保留当前配置文件。"_s)
                            : LuneL(u"当前配置无需改动。确认后恢复本次观察，等待新的事件。"_s);
    OfficialHookPlanSheet sheet;
    const QString agent = agentProvider(m_provider).name();
    sheet.heading = removing ? LuneL(u"{0} 移除预览"_s, agent) : LuneL(u"{0} 接入预览"_s, agent);
    sheet.targetLabel = LuneL(u"将修改的配置文件"_s);
    sheet.targetPath = pending->targetPath;
    // Only Claude Code's change touches a status-line command.
    sheet.ownChanges = statusLine ? LuneL(u"以下仅展示 Ferrolune 自有改动，原配置和原状态栏命令不会显示。"_s)
                                  : LuneL(u"以下仅展示 Ferrolune 自有改动，原配置不会显示。"_s);
    sheet.limits = limits;
    const OfficialHookPreviewText preview = OfficialHookPreviewText::make(pending->preview);
    sheet.notes = preview.notes;
    sheet.preview = preview.entries;
    sheet.consentBlock = consentBlock;
    sheet.noChange = noChange;
    sheet.consent = LuneL(u"原配置可能含私人设置或密钥。我同意仅在本机受限目录保存原文件备份，不上传。"_s);
    sheet.confirmNote =
        LuneL(u"确认只适用于当前 Agent 和这份预览。若配置已被其他程序修改，将停止写入并要求重新预览。"_s);
    if (!consentBlock)
        sheet.noAction = LuneL(u"当前配置无需修改。"_s);
    if (const std::optional<QString> shown = error())
        sheet.error = LuneLocalization::shared().display(*shown);
    sheet.cancel = LuneL(u"取消"_s);
    sheet.confirm = removing ? LuneL(u"确认移除"_s) : LuneL(u"确认启用"_s);
    return sheet;
}

QStringList OfficialHookCardModel::warnings() const
{
    QStringList shown;
    if (const auto pending = pendingPlan()) {
        for (const QString& warning : pending->warnings)
            shown.append(localizedWarning(warning));
    }
    return shown;
}

QString OfficialHookCardModel::localizedWarning(const QString& warning)
{
    static const std::pair<const char16_t*, const char16_t*> known[] = {
        {u"A Ferrolune hook was changed or removed; the current entry is preserved.",
         u"有 Ferrolune 事件配置被手动改动或移除，将保留当前条目。"},
        {u"The status line was changed after setup and is preserved.",
         u"状态栏在接入后已被修改，将保留当前设置。"},
        {u"This status-line type is unsupported; only status hooks will be enabled.",
         u"当前状态栏类型暂不支持，此次只启用会话事件，不启用额度。"},
        {u"CodeBuddy 2.164.0 only. Review external changes in CodeBuddy /hooks before using them. Other "
         u"versions "
         u"do not produce verified observations.",
         u"仅适用于 CodeBuddy CLI 2.164.0。请在 CodeBuddy 的 /hooks "
         u"中审核外部配置变化；其它版本不会产生已核验的状态。"},
    };
    for (const auto& [text, source] : known) {
        if (warning == QStringView(text))
            return LuneL(QString::fromUtf16(source));
    }
    return LuneLocalization::shared().display(warning);
}

bool OfficialHookCardModel::confirmEnabled() const
{
    const auto pending = pendingPlan();
    return !busy() && m_backupConsent && pending &&
           (pending->operation == AgentConfigOperation::enable || pending->requiresAction) &&
           m_shownPlanID == pending->id;
}

void OfficialHookCardModel::requestPreview()
{
    setBackupConsent(false);
    if (m_store)
        m_store->hooks().previewHooks(m_provider, offersQuota() && m_enableQuota, false);
}

void OfficialHookCardModel::requestRemoval()
{
    setBackupConsent(false);
    if (m_store)
        m_store->hooks().previewHooks(m_provider, false, true);
}

void OfficialHookCardModel::pause()
{
    if (m_store)
        m_store->hooks().pauseHooks(m_provider);
}

void OfficialHookCardModel::cancel()
{
    if (m_store && !busy())
        m_store->hooks().cancelHookPreview();
}

void OfficialHookCardModel::confirm()
{
    // Checked here and again right before the call: the plan may have moved in between.
    if (!confirmEnabled())
        return;
    const QString planID = *m_shownPlanID;
    const bool consent = m_backupConsent;
    const auto& latest = m_store->state().page<HookIntents>().pendingPlan;
    if (latest && latest->id == planID)
        m_store->hooks().applyHookPlan(consent);
}

void OfficialHookCardModel::openBackupFolder()
{
    // Kept with the provider that asked: a card shown for another agent says nothing of it.
    if (m_store && hasBackup())
        m_backupRefusal.follow(m_store->hooks().openHookBackupFolder(m_provider), this, provider(),
                               [this] { Q_EMIT changed(); });
}

} // namespace ferrolune

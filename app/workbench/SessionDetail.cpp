/*
 * Turns the workbench state, one session and the facts gathered about it into the finished texts
 * and button states of the session's detail view. make first works out a few conditions, such as
 * live evidence, an open record or a Codex thread, and then fills the fields from them, so one
 * condition can steer several fields. It keeps no link to its input: the texts are rendered in the
 * language of the moment, and a change of state or language needs a new call.
 */
#include "app/workbench/SessionDetail.h"

#include "app/workbench/WorkbenchState.h"
#include "core/codex/CodexSessionID.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentCatalog.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

bool after1970(const std::optional<Instant>& date)
{
    // The offset turns the instant into seconds since 1970. An instant exactly at that epoch gives
    // 0 and is refused, as is a missing date, so a zero timestamp is not shown as a real time.
    return date && *date + unixEpochToReferenceSeconds > 0;
}

} // namespace

SessionDetail SessionDetail::make(const WorkbenchState& state, const AgentSession& session,
                                  const WorkbenchSessionFacts& facts)
{
    const WorkbenchDetailState& store = state.detail;
    const WorkbenchSettingsState& settings = state.settings;
    // The store's live task of the session, and whether evidence stands behind it.
    const auto found = state.sessions.liveTasks.constFind(session.id);
    // Points into the state's own map, so it is valid only as long as the state is.
    const LiveTaskDetail* task = found == state.sessions.liveTasks.cend() ? nullptr : &*found;
    // A task without observedAt does not count as evidence for the activity text, though its model
    // is still shown below.
    const bool evidenced = task && task->observedAt;
    const bool harness = AgentCatalog::descriptor(session.provider).sourceApplication ==
                         AgentDescriptor::SourceApplication::harnessWeb;
    std::optional<QString> existingRecord;
    // Takes the first match in the order of visibleRecords; completed records are passed over, so
    // a finished one does not stop a new one from being made.
    for (const ContinuityRecord& record : store.visibleRecords) {
        if (record.state != ContinuityRecord::State::completed &&
            record.sourceSessionIDs.contains(session.id)) {
            existingRecord = record.id;
            break;
        }
    }
    const bool isReading = store.historyLoadingSessionID == session.id;
    const SourceOpenAction& action = facts.sourceAction;
    const bool hasThread = CodexSessionID::threadID(session.id).has_value();
    // A storage error always blocks saving. Otherwise a session without a Codex thread can be
    // saved at once, while one with a thread also needs facts.canSaveProgress.
    const bool canSave = !store.storageError && (!hasThread || facts.canSaveProgress);

    SessionDetail detail;
    if (!session.summary.isEmpty())
        detail.summary = session.isDemo ? session.summary : LuneL(u"上次记录："_s) + session.summary;
    // Evidence decides first; without it a demo session gets no activity text, and a real one gets
    // the notice about saved progress.
    if (evidenced) {
        detail.activity = session.phase == SessionPhase::unknown
                              ? LuneL(u"近期活动尚未确认"_s)
                              : LuneLocalization::shared().display(task->evidenceLabel);
        detail.activityTooltip = LuneL(u"检查于 "_s) + settings.dateTimeText(*task->observedAt);
    } else if (!session.isDemo) {
        detail.activity = LuneL(u"已保存的进展，当前状态以来源为准"_s);
    }
    if (task && task->model && !task->model->isEmpty()) {
        detail.model = LuneL(u"{0}：{1}"_s, task->modelLabel(), *task->model);
        if (after1970(task->modelReportedAt)) {
            detail.modelTimeTooltip = settings.dateTimeText(*task->modelReportedAt);
            detail.modelTime = detail.modelTimeTooltip + LuneL(u" 记录"_s);
        }
    }

    // While a source is being opened the second value turns false, but the third still tells that
    // the action as such is available.
    detail.open = {action.label, action.isAvailable && !store.sourceIsOpening, action.isAvailable,
                   action.detail};
    if (!session.isDemo && harness)
        detail.copyTitle = {LuneL(u"复制标题"_s), !session.title.trimmed().isEmpty(), false,
                            LuneL(u"复制后在 dsh 侧栏搜索；同名对话可按项目区分。"_s)};
    detail.existingRecordID = existingRecord;
    // The order is the priority: an open record wins over saving, and saving over reading. A
    // thread with no record, no storage error, canSaveProgress false and canReadHistory true lands
    // in the third branch, enabled until its reading starts.
    if (existingRecord) {
        detail.progressKind = Progress::continueRecord;
        detail.progress = {LuneL(u"接着做"_s), true, false, {}};
    } else if (canSave) {
        detail.progressKind = Progress::save;
        detail.progress = {LuneL(u"记下进度"_s), true, false, {}};
    } else if (hasThread) {
        detail.progressKind = Progress::read;
        detail.progress = {isReading ? LuneL(u"正在读取"_s) : LuneL(u"读取进度"_s),
                           !store.storageError && facts.canReadHistory && !isReading, false,
                           LuneL(u"读取最近内容后，可记下进度；浏览动态不会读取正文"_s)};
    } else {
        // Reached only without a thread and with a storage error; progressKind keeps its default
        // value.
        detail.progress = {LuneL(u"记下进度"_s), false, false, LuneL(u"本地记录暂时无法保存"_s)};
    }
    if (settings.popoutEnabled())
        detail.popoutLabel = LuneL(u"独立对话"_s);

    if (!action.isAvailable || harness)
        detail.sourceDetail = action.detail;
    if (!session.isDemo && harness)
        detail.signInHint = LuneL(u"若网页要求登录，请重新打开 dsh 终端显示的地址。"_s);
    // Shown just where the read branch above was taken and no reading runs. Disabled pop-outs are
    // named first, before the Codex connection is looked at.
    if (!existingRecord && hasThread && !canSave && !isReading) {
        detail.progressHint = !settings.popoutEnabled() ? LuneL(u"在功能设置中启用独立对话后，可读取内容。"_s)
                              : store.codexConnectionEnabled ? LuneL(u"先读取内容，再记进度"_s)
                                                             : LuneL(u"连接 Codex 后可记进度"_s);
    }
    // With an open record the offered step is to continue it, so a failed reading is not reported.
    if (!existingRecord) {
        if (const auto& error = facts.historyError)
            detail.readError = LuneLocalization::shared().display(*error);
    }
    return detail;
}

} // namespace ferrolune

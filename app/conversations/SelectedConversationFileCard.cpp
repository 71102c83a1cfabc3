/*
 * Turns the state of a conversation import, and separately the preview of a file, into finished
 * texts and flags for display. Both make() functions only read their input and return a fresh
 * value, so a change of state or language needs a new call. The card draws its title and
 * explanation from the status kind, with a running read taking over the title. Message counts and
 * excerpts in the review both go through ConversationTranscript::shown(), so they agree on which
 * messages count.
 */
#include "app/conversations/SelectedConversationFileCard.h"

#include "core/conversations/ConversationTranscript.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/sessions/common/SessionText.h"
#include "hooksupport/Instant.h"

#include <QDateTime>
#include <QLocale>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

using Kind = ConversationFileConnectionStatus::Kind;
using Reason = LocalConversationFileConfirmationReason;

QLocale interfaceLocale()
{
    // Any resolved language other than English gets the Chinese formats.
    return LuneLocalization::shared().resolvedLanguage() == LuneLanguage::english
               ? QLocale(QLocale::English, QLocale::UnitedStates)
               : QLocale(QLocale::Chinese, QLocale::China);
}

QDateTime localTime(Instant date)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(unixFromInstant(date) * 1000));
}

QString title(const ConversationImportIntents::State& file)
{
    // A running read outranks the status, which may still describe the previous attempt.
    if (file.operationRunning)
        return LuneL(u"正在读取文件…"_s);
    switch (file.status.kind) {
    case Kind::requiresConfirmation:
        return LuneL(u"需要重新确认文件"_s);
    case Kind::readFailed:
        return LuneL(u"这次未能读取文件"_s);
    case Kind::saveFailed:
        return LuneL(u"内容已读到，但尚未保存"_s);
    case Kind::disconnected:
        // The same kind covers a file that was let go and one that was never chosen;
        // hasDisconnected tells them apart.
        return file.hasDisconnected ? LuneL(u"已断开文件读取"_s) : LuneL(u"未选择对话文件"_s);
    case Kind::saved:
        return LuneL(u"对话已更新"_s);
    case Kind::unchanged:
        return LuneL(u"未发现新内容"_s);
    case Kind::readyToSave:
        return LuneL(u"内容已读到，等待保存"_s);
    case Kind::waitingForCompleteLine:
        return LuneL(u"文件还在写入"_s);
    }
    return {};
}

QString detail(const ConversationFileConnectionStatus& status)
{
    using Card = SelectedConversationFileCard;
    // Each extra field is read only for its own kind: reason for requiresConfirmation, readError
    // for readFailed and saveMessage for saveFailed.
    switch (status.kind) {
    case Kind::requiresConfirmation:
        switch (status.reason) {
        case Reason::truncated:
            return LuneL(u"文件内容变短了，请重新预览或选择文件后确认。已保存的对话仍保留。"_s);
        case Reason::replaced:
            return LuneL(u"这个位置的文件已被替换，请重新预览或选择文件后确认。已保存的对话仍保留。"_s);
        case Reason::rewritten:
            return LuneL(u"已有内容被修改了，请重新预览或选择文件后确认。已保存的对话仍保留。"_s);
        }
        return {};
    case Kind::readFailed:
        // The error is optional, and without one the detail line stays empty under the title.
        return status.readError ? Card::replacingSnapshot(status.readError->message()) : QString();
    case Kind::saveFailed:
        return Card::replacingSnapshot(LuneLocalization::shared().display(status.saveMessage));
    case Kind::saved:
        return LuneL(u"已保存至“我的记录”。这个文件不包含当前运行状态或账户额度。"_s);
    case Kind::unchanged:
        return LuneL(u"已检查所选文件，已保存的对话没有变化。"_s);
    case Kind::waitingForCompleteLine:
        return LuneL(u"先保留上次已保存的对话，稍后可再刷新。"_s);
    case Kind::disconnected:
    case Kind::readyToSave:
        return LuneL(u"已有档案未改动。"_s);
    }
    return {};
}

} // namespace

QString SelectedConversationFileCard::replacingSnapshot(const QString& text)
{
    // Both the searched word and its replacement are localized, so the text must already be in the
    // interface language when it gets here. The match is case-sensitive and replaces each
    // occurrence in a copy.
    return QString(text).replace(LuneL(u"快照"_s), LuneL(u"已保存的对话"_s));
}

QString SelectedConversationFileCard::stampTime(std::optional<Instant> date)
{
    if (!date)
        return LuneL(u"尚无"_s);
    const QLocale locale = interfaceLocale();
    // The same moment reads 3:04:05 PM in English and 15:04:05 in Chinese.
    const QString format = locale.language() == QLocale::English ? u"h:mm:ss AP"_s : u"HH:mm:ss"_s;
    return locale.toString(localTime(*date).time(), format);
}

QString SelectedConversationFileCard::stampTip(std::optional<Instant> date)
{
    // A missing date gives an empty tip, whereas stampTime() still returns a placeholder text.
    return date ? interfaceLocale().toString(localTime(*date), QLocale::ShortFormat) : QString();
}

SelectedConversationFileCard SelectedConversationFileCard::make(const ConversationImportIntents::State& file)
{
    SelectedConversationFileCard card;
    const std::optional<QString>& filename = file.filename;
    const Kind kind = file.status.kind;
    card.following = filename.has_value();
    card.running = file.operationRunning;
    card.statusTitle = title(file);
    // Chosen from the kind alone, so a running read changes the title but not the colour.
    card.statusColor =
        kind == Kind::requiresConfirmation || kind == Kind::readFailed || kind == Kind::saveFailed
            ? u"amber"_s
            : u"secondary"_s;
    // A selected file fills the source line and the detail; without one those stay unset and
    // emptyText is filled instead.
    if (filename) {
        const QString source =
            file.format == ConversationImportFormat::codexJSONL ? u"Codex"_s : u"Claude Code"_s;
        card.sourceLine = source + u" · "_s + *filename;
        card.statusDetail = detail(file.status);
        card.showsDemoNote = file.showingDemoData;
    } else if (file.hasDisconnected) {
        // Tested before hasImportedSessions, so after disconnecting, the hint to choose a file
        // again wins even when saved conversations exist.
        card.emptyText = LuneL(u"已保存的对话与进度仍保留，重新选择文件即可继续。"_s);
    } else if (!file.hasImportedSessions) {
        card.emptyText = LuneL(u"选择一个对话文件，把进展留在本机。"_s);
    } else {
        card.emptyText = LuneL(u"已保存的对话仍在“我的记录”中。"_s);
    }
    card.offersCancelReading = !filename && file.operationRunning;
    card.lastChecked = stampTime(file.lastCheckedAt);
    card.lastCheckedTip = stampTip(file.lastCheckedAt);
    card.lastSaved = stampTime(file.lastSavedAt);
    card.lastSavedTip = stampTip(file.lastSavedAt);
    card.offersPreviewAgain = kind == Kind::requiresConfirmation;
    // A status that asks for confirmation enables the button even when canRefresh is false,
    // because the action is then a new preview. A running read or blocked import storage disables
    // it in both cases.
    card.primaryEnabled =
        !file.operationRunning && !file.importStorageBlocked && (card.offersPreviewAgain || file.canRefresh);
    // This error belongs to a newly chosen file and is kept apart from the status of the current
    // one. Both names can therefore appear: the file that failed, and the earlier one that is
    // still selected.
    if (const auto& error = file.selectionError) {
        card.hasSelectionError = true;
        card.selectionErrorTitle =
            file.selectionErrorIsReconfirmation ? LuneL(u"重新预览未完成"_s) : LuneL(u"新选文件未能读取"_s);
        if (const auto& failed = file.selectionErrorFilename)
            card.selectionErrorFile = LuneL(u"本次文件："_s) + *failed;
        // Localized first, because replacingSnapshot() looks for the word in the interface
        // language.
        card.selectionErrorText = replacingSnapshot(LuneLocalization::shared().display(*error));
        if (filename)
            card.stillSelected = LuneL(u"仍选择「"_s) + *filename + LuneL(u"」，已保存的对话未改动。"_s);
    }
    return card;
}

SelectedConversationFileReviewContent
SelectedConversationFileReviewContent::make(const ConversationFilePreview& preview,
                                            const std::optional<QString>& previewError, bool operationRunning,
                                            bool importStorageBlocked)
{
    SelectedConversationFileReviewContent content;
    content.title = preview.isReconfirmation ? LuneL(u"重新确认对话文件"_s) : LuneL(u"确认所选对话文件"_s);
    content.filename = preview.filename;
    // The messages the conversation's window will show, no more.
    qsizetype messages = 0;
    // A session with 10 messages of which 7 are shown adds 7.
    for (const AgentSession& session : preview.batch.sessions)
        messages += ConversationTranscript::shown(session.messages).size();
    content.countLine = LuneL(u"{0} 个对话 · {1} 条消息"_s, preview.batch.sessions.size(), messages);
    // The count line covers the whole batch, but at most two sessions are listed: a batch of 5
    // gives a count of 5 and two entries. mid() simply returns fewer for a smaller batch.
    for (const AgentSession& session : preview.batch.sessions.mid(0, 2)) {
        const QList<ConversationMessage> shown = ConversationTranscript::shown(session.messages);
        // The latest shown message serves as the excerpt; the summary stands in when none is
        // shown, since last() must not be called on an empty list.
        const QString excerpt = shown.isEmpty() ? session.summary : shown.last().text;
        content.sessions.append({session.provider.name() + u" · "_s + session.title,
                                 SessionText::prefixCharacters(excerpt, 350)});
    }
    content.note = LuneL(
        u"确认后保存到本机，可手动刷新这个文件。文件选择仅本次打开有效，不扫描目录、连接账户或启动 Agent。"_s);
    if (preview.isReconfirmation)
        content.reconfirmationNote = LuneL(u"重新确认不会覆盖不同分支或改写过的历史。"_s);
    if (previewError)
        content.previewError = LuneLocalization::shared().display(*previewError);
    content.confirmLabel = operationRunning ? LuneL(u"正在核对…"_s) : LuneL(u"确认并保存"_s);
    // Blocked storage disables the button but leaves its usual label; only a running operation
    // changes both.
    content.confirmEnabled = !operationRunning && !importStorageBlocked;
    return content;
}

} // namespace ferrolune

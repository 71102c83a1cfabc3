/*
 * Builds the application menu as four sections of entries, answers its shortcuts and supplies the
 * texts of the header buttons and the About window. configure fills all sections and must run
 * again when the texts change; prepare refreshes only what depends on the moment, the Edit
 * entries' availability and the list of open windows. A chosen row or a key sequence ends in
 * LuneMenuSection::trigger, which runs the entry's action. The callbacks in Actions link the menu
 * to the rest of the application, and those left empty are tolerated.
 */
#include "app/shell/LuneMainMenu.h"

#include "app/shell/ApplicationWindows.h"
#include "app/shell/LunePopoutWindows.h"
#include "core/localization/LuneL.h"
#include "core/shell/AppUpdateController.h"
#include "platform/BuildInfo.h"

#include <QQuickItem>
#include <array>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

using Entry = LuneMenuSection::Entry;

// An action that may be missing: nothing happens then.
std::function<void()> run(const std::function<void()>& action)
{
    // The wrapper is itself never empty, which matters because a section treats an entry without
    // an action as a separator. It holds its own copy of the action.
    return [action] {
        if (action)
            action();
    };
}

QString infoString(const QString& key)
{
    // A value that is missing, not a string or empty is shown as a dash.
    const std::optional<QVariant> value = BuildInfo::value(key);
    if (!value || value->typeId() != QMetaType::QString || value->toString().isEmpty())
        return u"—"_s;
    return value->toString();
}

} // namespace

LuneMainMenu::LuneMainMenu(Actions actions, QObject* parent) : QObject(parent), m_actions(std::move(actions))
{}

void LuneMainMenu::configure()
{
    QList<Entry> head{
        {LuneL(u"关于 Ferrolune"_s), {}, [this] { showAbout(); }},
        {LuneL(u"设置…"_s), u"Ctrl+,"_s, run(m_actions.showSettings)},
        LuneMenuSection::separator(),
    };
    // Row 1 puts the update entry between About and Settings; it is left out when updates are not
    // configured.
    if (AppUpdateController::shared().isConfigured())
        head.insert(1, {LuneL(u"检查更新…"_s), {}, [] { AppUpdateController::shared().checkForUpdates(); }});
    m_head.setEntries(std::move(head));

    using enum TextEditTarget::Command;
    const auto editing = [this](TextEditTarget::Command command) {
        return [this, command] { edit(command); };
    };
    m_edit.setTitle(LuneL(u"编辑"_s));
    // The last two values are enabled and bound: these shortcuts are display text only. The row
    // order must match the command table in enableEditing.
    m_edit.setEntries({
        {LuneL(u"撤销"_s), u"Ctrl+Z"_s, editing(undo), true, false},
        LuneMenuSection::separator(),
        {LuneL(u"剪切"_s), u"Ctrl+X"_s, editing(cut), true, false},
        {LuneL(u"复制"_s), u"Ctrl+C"_s, editing(copy), true, false},
        {LuneL(u"粘贴"_s), u"Ctrl+V"_s, editing(paste), true, false},
        {LuneL(u"全选"_s), u"Ctrl+A"_s, editing(selectAll), true, false},
    });
    // Has to follow setEntries, because new entries start out enabled whatever the text field
    // allows.
    enableEditing();

    m_window.setTitle(LuneL(u"窗口"_s));
    listWindows();

    m_tail.setEntries({
        LuneMenuSection::separator(),
        {LuneL(u"隐藏 Ferrolune"_s), u"Ctrl+H"_s, run(m_actions.hide)},
        LuneMenuSection::separator(),
        {LuneL(u"退出 Ferrolune"_s), u"Ctrl+Q"_s, run(m_actions.quit)},
    });
    // Sent after all sections are filled, so that a reader of shortcuts gets the new entries.
    Q_EMIT textsChanged();
}

void LuneMainMenu::listWindows()
{
    QList<Entry> entries{
        {LuneL(u"打开工作台"_s), u"Ctrl+1"_s, run(m_actions.showWorkbench)},
        {LuneL(u"展开 / 收起顶部面板"_s), u"Ctrl+2"_s, run(m_actions.toggleCompactPanel)},
        LuneMenuSection::separator(),
        {LuneL(u"最小化"_s), u"Ctrl+M"_s, [this] { minimizeKeyWindow(); }},
        {LuneL(u"关闭窗口"_s), u"Ctrl+W"_s, [this] { closeKeyWindow(); }},
    };
    // The entries for open windows carry no shortcut, so relisting them leaves the shortcuts
    // property unchanged and needs no textsChanged.
    QList<Entry> open;
    if (const QWindow* shown = workbench(); shown && shown->isVisible())
        open.append({LuneL(u"工作台"_s), {}, run(m_actions.showWorkbench)});
    if (m_actions.settingsShown && m_actions.settingsShown())
        open.append({LuneL(u"设置"_s), {}, run(m_actions.showSettings)});
    const QList<QWindow*> popouts = m_actions.popouts ? m_actions.popouts() : QList<QWindow*>();
    for (QWindow* popout : popouts) {
        // The action holds a QPointer because the pop-out may be destroyed between listing and
        // choosing; the entry then does nothing.
        if (popout && popout->isVisible())
            open.append({popout->title(), {}, [window = QPointer(popout)] {
                             if (window)
                                 LunePopoutWindows::bringForward(*window);
                         }});
    }
    if (m_aboutShown)
        open.append({LuneL(u"关于 Ferrolune"_s), {}, [this] { Q_EMIT aboutRaiseRequested(); }});
    // The separator is added only when a window follows it, so the menu does not end in one.
    if (!open.isEmpty())
        entries << LuneMenuSection::separator() << open;
    m_window.setEntries(std::move(entries));
}

QWindow* LuneMainMenu::workbench() const
{
    return m_actions.workbench ? m_actions.workbench() : nullptr;
}

QWindow* LuneMainMenu::keyWindow() const
{
    if (QWindow* key = ApplicationWindows::keyWindow())
        return key;
    QWindow* fallback = workbench();
    // A hidden workbench does not count, so Minimize and Close then have no window to act on and
    // do nothing.
    return fallback && fallback->isVisible() ? fallback : nullptr;
}

void LuneMainMenu::minimizeKeyWindow()
{
    if (QWindow* window = keyWindow())
        window->showMinimized();
}

// The workbench and the pop-outs hide; About closes as its own button does.
void LuneMainMenu::closeKeyWindow()
{
    if (QWindow* window = keyWindow())
        window->close();
}

QStringList LuneMainMenu::shortcuts() const
{
    QStringList sequences;
    for (const LuneMenuSection* section : {&m_head, &m_window, &m_tail}) {
        for (const Entry& entry : section->entries()) {
            if (entry.bound && !entry.shortcut.isEmpty())
                sequences.append(entry.shortcut);
        }
    }
    return sequences;
}

void LuneMainMenu::activateShortcut(const QString& sequence)
{
    // Looks through the same three sections as shortcuts and runs the first match: "Ctrl+M" is
    // found at row 3 of the Window section. A disabled entry still ends the search, but trigger
    // does not run it.
    for (const LuneMenuSection* section : {&m_head, &m_window, &m_tail}) {
        const QList<Entry>& entries = section->entries();
        for (int row = 0; row < entries.size(); ++row) {
            if (entries.at(row).bound && entries.at(row).shortcut == sequence) {
                section->trigger(row);
                // Leaves at once, since the action may have replaced the entries this loop refers
                // to.
                return;
            }
        }
    }
}

void LuneMainMenu::prepare(QQuickItem* focused)
{
    // The field is captured first because enableEditing asks this target what it can do.
    m_editTarget.capture(focused);
    enableEditing();
    listWindows();
}

void LuneMainMenu::enableEditing()
{
    using enum TextEditTarget::Command;
    // By row of the Edit menu; the separator has no action and stays disabled.
    static constexpr std::array<TextEditTarget::Command, 6> commands{undo, undo, cut, copy, paste, selectAll};
    // The row is the index into the table: row 2 gives cut. Row 1 is the separator, whose undo is
    // only a filler that keeps the later rows aligned; setEnabled does not ask about it.
    m_edit.setEnabled(
        [this](int row) { return m_editTarget.can(commands.at(static_cast<std::size_t>(row))); });
}

void LuneMainMenu::edit(TextEditTarget::Command command)
{
    m_editTarget.perform(command);
}

QString LuneMainMenu::menuTitle() const
{
    return u"Ferrolune"_s;
}

QString LuneMainMenu::aboutName() const
{
    return u"Ferrolune"_s;
}

QString LuneMainMenu::aboutVersion() const
{
    // With both values missing the text reads 版本 —（—）.
    return LuneL(u"版本 {0}（{1}）"_s, infoString(u"CFBundleShortVersionString"_s),
                 infoString(u"CFBundleVersion"_s));
}

QString LuneMainMenu::aboutCredits() const
{
    return LuneL(u"各个 Agent 的进度，一处看清。"_s);
}

QString LuneMainMenu::aboutButton() const
{
    return LuneL(u"好"_s);
}

QString LuneMainMenu::compactTitle() const
{
    return LuneL(u"顶部面板"_s);
}

QString LuneMainMenu::compactToolTip() const
{
    return LuneL(u"切换到顶部面板"_s);
}

QString LuneMainMenu::settingsTitle() const
{
    return LuneL(u"设置"_s);
}

QString LuneMainMenu::settingsToolTip() const
{
    return LuneL(u"连接与设置（Ctrl+,）"_s);
}

void LuneMainMenu::toggleCompactPanel()
{
    run(m_actions.toggleCompactPanel)();
}

void LuneMainMenu::showSettings()
{
    run(m_actions.showSettings)();
}

void LuneMainMenu::showAbout()
{
    // While About is open, a second request changes no state and only asks for the window to be
    // raised.
    if (m_aboutShown) {
        Q_EMIT aboutRaiseRequested();
        return;
    }
    m_aboutShown = true;
    Q_EMIT aboutShownChanged();
}

void LuneMainMenu::closeAbout()
{
    if (!m_aboutShown)
        return;
    m_aboutShown = false;
    Q_EMIT aboutShownChanged();
}

} // namespace ferrolune

#include "app/shell/LuneMainMenu.h"

#include "core/localization/LuneL.h"
#include "platform/BuildInfo.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

void run(const std::function<void()>& action)
{
    if (action)
        action();
}

QString infoString(const QString& key)
{
    const std::optional<QVariant> value = BuildInfo::value(key);
    if (!value || value->typeId() != QMetaType::QString || value->toString().isEmpty())
        return u"—"_s;
    return value->toString();
}

} // namespace

LuneMainMenu::LuneMainMenu(Actions actions, QObject* parent)
    : QAbstractListModel(parent), m_actions(std::move(actions))
{}

void LuneMainMenu::configure()
{
    using enum Command;
    // The Edit menu's keys are the text fields' own; the update item waits for an update backend.
    beginResetModel();
    m_items = {
        {about, LuneL(u"关于 Ferrolune"_s), {}},
        {settings, LuneL(u"设置…"_s), u"Ctrl+,"_s},
        {separator, {}, {}},
        {hide, LuneL(u"隐藏 Ferrolune"_s), u"Ctrl+H"_s},
        {separator, {}, {}},
        {showWorkbench, LuneL(u"打开工作台"_s), u"Ctrl+1"_s},
        {toggleCompactPanel, LuneL(u"展开 / 收起顶部面板"_s), u"Ctrl+2"_s},
        {separator, {}, {}},
        {minimize, LuneL(u"最小化"_s), u"Ctrl+M"_s},
        {closeWindow, LuneL(u"关闭窗口"_s), u"Ctrl+W"_s},
        {separator, {}, {}},
        {quit, LuneL(u"退出 Ferrolune"_s), u"Ctrl+Q"_s},
    };
    endResetModel();
    Q_EMIT textsChanged();
}

int LuneMainMenu::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant LuneMainMenu::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item& item = m_items.at(index.row());
    switch (role) {
    case TitleRole:
        return item.title;
    case ShortcutRole:
        return item.shortcut;
    case SeparatorRole:
        return item.command == Command::separator;
    default:
        return {};
    }
}

QHash<int, QByteArray> LuneMainMenu::roleNames() const
{
    return {{TitleRole, "title"}, {ShortcutRole, "shortcut"}, {SeparatorRole, "separator"}};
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
    run(m_actions.toggleCompactPanel);
}

void LuneMainMenu::showSettings()
{
    run(m_actions.showSettings);
}

void LuneMainMenu::trigger(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    switch (m_items.at(row).command) {
    case Command::about:
        if (!m_aboutShown) {
            m_aboutShown = true;
            Q_EMIT aboutShownChanged();
        }
        break;
    case Command::settings:
        run(m_actions.showSettings);
        break;
    case Command::hide:
        run(m_actions.hide);
        break;
    case Command::quit:
        run(m_actions.quit);
        break;
    case Command::showWorkbench:
        run(m_actions.showWorkbench);
        break;
    case Command::toggleCompactPanel:
        run(m_actions.toggleCompactPanel);
        break;
    case Command::minimize:
        Q_EMIT minimizeRequested();
        break;
    case Command::closeWindow:
        Q_EMIT closeRequested();
        break;
    case Command::separator:
        break;
    }
}

void LuneMainMenu::closeAbout()
{
    if (!m_aboutShown)
        return;
    m_aboutShown = false;
    Q_EMIT aboutShownChanged();
}

} // namespace ferrolune

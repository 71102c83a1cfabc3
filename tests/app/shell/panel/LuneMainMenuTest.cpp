/*
 * Checks the application menu: which entries and keys it lists, what its keys run, how the Edit
 * entries follow a text field, and how the Window entries follow the open windows. The menu acts
 * through the callbacks in Actions, which the tests point at local counters and windows. configure
 * builds the entries; prepare takes the item that has the keyboard and refreshes what is available
 * and which windows are listed. Entries are triggered by row number, so the tests depend on the
 * row order.
 */
#include "app/shell/LuneMainMenu.h"

#include "OffscreenApplication.h"
#include "app/shell/LunePopoutWindows.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentSession.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace ferrolune::test::luneMainMenuTest {
namespace {

using namespace Qt::StringLiterals;

struct Row
{
    QString title;
    QString shortcut;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by name and prints a failed row as title and key instead of raw bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << '"' << row.title.toStdString() << "\" " << row.shortcut.toStdString();
}

// A row without an action is taken as a separator and shown as a dash, so an entry that lost its
// action fails the comparison too.
QList<Row> rows(const LuneMenuSection& section)
{
    QList<Row> result;
    for (const LuneMenuSection::Entry& entry : section.entries())
        result.append({entry.action ? entry.title : u"—"_s, entry.shortcut});
    return result;
}

// Reads the state through the model role, one value per row. A separator counts as a row and is
// expected to be false, which is why the edit menu gives six values.
QList<bool> available(const LuneMenuSection& section)
{
    QList<bool> result;
    for (int row = 0; row < section.rowCount(); ++row)
        result.append(section.data(section.index(row), LuneMenuSection::EnabledRole).toBool());
    return result;
}

class LuneMainMenuTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureOffscreenApplication(); }
    // The localization is shared by the whole process, so a language set here would carry over
    // into later tests.
    void TearDown() override { LuneLocalization::shared().setSelection(startLanguage); }

    const LuneLanguage startLanguage = LuneLocalization::shared().selection();
};

TEST_F(LuneMainMenuTest, EditAndWindowAreSubmenusWithTheirKeysAndTheEditKeysStayTheFieldsOwn)
{
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
    LuneMainMenu menu{LuneMainMenu::Actions{}};
    menu.configure();
    const QString sep = u"—"_s;
    EXPECT_EQ(rows(*menu.head()),
              (QList<Row>{{u"关于 Ferrolune"_s, {}}, {u"设置…"_s, u"Ctrl+,"_s}, {sep, {}}}));
    EXPECT_EQ(menu.editMenu()->title(), u"编辑"_s);
    EXPECT_EQ(rows(*menu.editMenu()), (QList<Row>{{u"撤销"_s, u"Ctrl+Z"_s},
                                                  {sep, {}},
                                                  {u"剪切"_s, u"Ctrl+X"_s},
                                                  {u"复制"_s, u"Ctrl+C"_s},
                                                  {u"粘贴"_s, u"Ctrl+V"_s},
                                                  {u"全选"_s, u"Ctrl+A"_s}}));
    EXPECT_EQ(menu.windowMenu()->title(), u"窗口"_s);
    // Nothing is open: the fixed entries only.
    EXPECT_EQ(rows(*menu.windowMenu()), (QList<Row>{{u"打开工作台"_s, u"Ctrl+1"_s},
                                                    {u"展开 / 收起顶部面板"_s, u"Ctrl+2"_s},
                                                    {sep, {}},
                                                    {u"最小化"_s, u"Ctrl+M"_s},
                                                    {u"关闭窗口"_s, u"Ctrl+W"_s}}));
    EXPECT_EQ(
        rows(*menu.tail()),
        (QList<Row>{
            {sep, {}}, {u"隐藏 Ferrolune"_s, u"Ctrl+H"_s}, {sep, {}}, {u"退出 Ferrolune"_s, u"Ctrl+Q"_s}}));
    // Ctrl+X, C, V, A and Z belong to the focused text field: the application must not take them.
    EXPECT_EQ(menu.shortcuts(), (QStringList{u"Ctrl+,"_s, u"Ctrl+1"_s, u"Ctrl+2"_s, u"Ctrl+M"_s, u"Ctrl+W"_s,
                                             u"Ctrl+H"_s, u"Ctrl+Q"_s}));
    // With no text field there is nothing to edit.
    EXPECT_EQ(available(*menu.editMenu()), QList<bool>(6, false));

    LuneLocalization::shared().setSelection(LuneLanguage::english);
    // configure runs a second time on the same menu and must replace the entries: had it added to
    // them, row 2 would still carry the Chinese title.
    menu.configure();
    EXPECT_EQ(menu.menuTitle(), u"Ferrolune"_s);
    EXPECT_EQ(menu.editMenu()->title(), u"Edit"_s);
    EXPECT_EQ(menu.windowMenu()->title(), u"Window"_s);
    EXPECT_EQ(menu.editMenu()->entries().at(2).title, u"Cut"_s);
    EXPECT_EQ(menu.windowMenu()->entries().at(0).title, u"Open Workspace"_s);
}

TEST_F(LuneMainMenuTest, KeysRunTheirEntriesAndOnlyTheApplicationsOwn)
{
    int workbench = 0;
    int quit = 0;
    // No window has the keyboard: Close acts on the shown workbench.
    QWindow window;
    window.show();
    LuneMainMenu::Actions actions;
    actions.showWorkbench = [&workbench] { ++workbench; };
    actions.quit = [&quit] { ++quit; };
    actions.workbench = [&window] { return &window; };
    LuneMainMenu menu{std::move(actions)};
    menu.configure();
    menu.activateShortcut(u"Ctrl+1"_s);
    menu.activateShortcut(u"Ctrl+Q"_s);
    menu.activateShortcut(u"Ctrl+W"_s);
    // Ctrl+X is not one of the menu's own keys, so neither counter may move.
    menu.activateShortcut(u"Ctrl+X"_s);
    EXPECT_EQ(workbench, 1);
    EXPECT_EQ(quit, 1);
    EXPECT_FALSE(window.isVisible());
}

// A text field in a window, and a button that takes the keyboard as the open menu does.
class EditTargetWindow
{
public:
    EditTargetWindow()
    {
        QQmlComponent component(&m_engine);
        component.setData(R"(
import QtQuick
Item {
    width: 300; height: 100
    property alias field: field
    property alias other: other
    TextInput { id: field; width: 200; height: 20 }
    Item { id: other; y: 40; width: 10; height: 10; activeFocusOnTab: true }
}
)",
                          QUrl(u"qrc:/edit.qml"_s));
        m_root.reset(qobject_cast<QQuickItem*>(component.create()));
        // Only the visual parent is set; m_root keeps ownership and, as the last member, goes
        // before the window and engine.
        m_root->setParentItem(m_window.contentItem());
        m_window.resize(300, 100);
        m_window.show();
    }

    QQuickItem* field() const { return m_root->property("field").value<QQuickItem*>(); }
    QQuickItem* other() const { return m_root->property("other").value<QQuickItem*>(); }

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
};

TEST_F(LuneMainMenuTest, EditEntriesFollowTheFieldAndActOnItsSelectionAfterTheMenuTookTheKeyboard)
{
    EditTargetWindow window;
    QQuickItem* field = window.field();
    LuneMainMenu menu{LuneMainMenu::Actions{}};
    menu.configure();
    QGuiApplication::clipboard()->setText(u"pasted"_s);
    field->setProperty("text", u"hello world"_s);
    field->forceActiveFocus();

    // Rows: undo, separator, cut, copy, paste, select all.
    struct Case
    {
        const char* name;
        int selectionStart;
        int selectionEnd;
        bool readOnly;
        // The number of a TextInput echo mode: 0 is Normal, 2 is Password.
        int echoMode;
        QList<bool> expected;
    };
    // Characters 0 to 5 select hello. Undo is off in all rows because nothing has been edited yet.
    // Read-only leaves copy and select all; in a password field cut and copy stay off despite the
    // selection, while paste works.
    const Case cases[] = {
        {"no selection", 0, 0, false, 0, {false, false, false, false, true, true}},
        {"selection", 0, 5, false, 0, {false, false, true, true, true, true}},
        {"read-only", 0, 5, true, 0, {false, false, false, true, false, true}},
        {"password", 0, 5, false, 2, {false, false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setProperty("readOnly", c.readOnly);
        field->setProperty("echoMode", c.echoMode);
        QMetaObject::invokeMethod(field, "select", Q_ARG(int, c.selectionStart), Q_ARG(int, c.selectionEnd));
        // Availability is worked out for the item passed in at this moment, so each change to the
        // field needs another prepare.
        menu.prepare(field);
        EXPECT_EQ(available(*menu.editMenu()), c.expected);
    }
    field->setProperty("readOnly", false);
    field->setProperty("echoMode", 0);

    // Something other than a text field has the keyboard: nothing to edit.
    menu.prepare(window.other());
    EXPECT_EQ(available(*menu.editMenu()), QList<bool>(6, false));

    // The menu opens over a selection and takes the keyboard, which clears it in the field.
    QMetaObject::invokeMethod(field, "select", Q_ARG(int, 0), Q_ARG(int, 6));
    // prepare has to come before the focus moves: it is the last moment at which the field still
    // has its selection, characters 0 to 6, which is hello with the space after it.
    menu.prepare(field);
    window.other()->forceActiveFocus();
    // Makes sure the field really lost the selection; otherwise the cut below would pass without
    // the menu having kept it.
    ASSERT_EQ(field->property("selectedText").toString(), QString());
    // Row 2 is Cut. It works on the range remembered by prepare and gives the keyboard back to the
    // field.
    menu.editMenu()->trigger(2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"hello "_s);
    EXPECT_EQ(field->property("text").toString(), u"world"_s);
    EXPECT_TRUE(field->hasActiveFocus());
    // Undo is offered now, and puts the text back.
    menu.prepare(field);
    ASSERT_TRUE(available(*menu.editMenu()).at(0));
    menu.editMenu()->trigger(0);
    EXPECT_EQ(field->property("text").toString(), u"hello world"_s);

    menu.prepare(field);
    menu.editMenu()->trigger(5);
    EXPECT_EQ(field->property("selectedText").toString(), u"hello world"_s);
    menu.prepare(field);
    // Everything is still selected, so paste replaces it all. The clipboard now holds the text of
    // the earlier cut, not the word pasted, hence the result.
    menu.editMenu()->trigger(4);
    EXPECT_EQ(field->property("text").toString(), u"hello "_s);
}

AgentSession session(const QString& id)
{
    AgentSession result;
    result.id = id;
    result.title = u"会话 "_s + id;
    return result;
}

TEST_F(LuneMainMenuTest, WindowMenuListsTheOpenWindowsAndBringsOneForward)
{
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
    LunePopoutWindows popouts([] { return true; }, [](const AgentSession&) { return new QQuickWindow; });
    QWindow workbenchWindow;
    bool settingsShown = false;
    int workbench = 0;
    int settings = 0;
    LuneMainMenu::Actions actions;
    actions.showWorkbench = [&workbench] { ++workbench; };
    actions.showSettings = [&settings] { ++settings; };
    actions.workbench = [&workbenchWindow] { return &workbenchWindow; };
    actions.settingsShown = [&settingsShown] { return settingsShown; };
    actions.popouts = [&popouts] { return popouts.windows(); };
    LuneMainMenu menu{std::move(actions)};
    menu.configure();
    // Counted before any window is open: the five fixed rows. Window rows follow, so row fixed is
    // the separator and fixed + 1 the first window.
    const int fixed = menu.windowMenu()->rowCount();

    // Opened as b, a, c but listed as a, b, so the list does not follow the opening order.
    for (const QString& id : {u"b"_s, u"a"_s, u"c"_s})
        popouts.open(session(id));
    // A closed pop-out is kept but not listed.
    popouts.window(u"c"_s)->close();
    workbenchWindow.show();
    settingsShown = true;
    menu.windowMenu()->trigger(0);
    ASSERT_EQ(workbench, 1);
    // About opens from the application entries.
    menu.head()->trigger(0);
    ASSERT_TRUE(menu.aboutShown());
    // Nothing has the keyboard; the call is still needed to list the windows open by now.
    menu.prepare(nullptr);
    const QList<Row> listed = rows(*menu.windowMenu()).mid(fixed);
    EXPECT_EQ(listed, (QList<Row>{{u"—"_s, {}},
                                  {u"工作台"_s, {}},
                                  {u"设置"_s, {}},
                                  {u"会话 a"_s, {}},
                                  {u"会话 b"_s, {}},
                                  {u"关于 Ferrolune"_s, {}}}));

    menu.windowMenu()->trigger(fixed + 1);
    EXPECT_EQ(workbench, 2);
    menu.windowMenu()->trigger(fixed + 2);
    EXPECT_EQ(settings, 1);
    QQuickWindow* b = popouts.window(u"b"_s);
    // A minimized window has to be restored when its entry is chosen. b is at fixed + 4, after the
    // separator, the workbench, the settings and a.
    b->showMinimized();
    menu.windowMenu()->trigger(fixed + 4);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(b->windowStates() & Qt::WindowMinimized);
    // About is already shown, so choosing its entry asks by signal for it to be raised.
    QSignalSpy raised(&menu, &LuneMainMenu::aboutRaiseRequested);
    menu.windowMenu()->trigger(fixed + 5);
    EXPECT_EQ(raised.count(), 1);

    // All closed: only the fixed entries remain.
    popouts.closeAll();
    workbenchWindow.hide();
    settingsShown = false;
    menu.closeAbout();
    menu.prepare(nullptr);
    EXPECT_EQ(menu.windowMenu()->rowCount(), fixed);
}

} // namespace
} // namespace ferrolune::test::luneMainMenuTest

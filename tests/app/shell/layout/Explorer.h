#pragma once

#include "StateJudge.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class QQuickItem;
class QWindow;

namespace ferrolune::test {

// Walks an application as a person would: finds every control its windows show from the item
// tree, operates each (presses it; types into a field a text that matches, then one that matches
// nothing, then clears it; turns the wheel over what scrolls), explores each menu, sheet, dialog,
// window and page it opens, comes back, and goes on. It reports what a person would meet on the
// way: a line on standard error, a control assistive technology cannot name, a control or text
// outside its window, interface text in the other language, rows a layout holds directly, a
// list that builds rows ahead of its view, a wheel that moves nothing.
class Explorer
{
public:
    // Where a person can be: a page, a sheet, a menu, a window.
    struct Place
    {
        QString name;
        // Puts the application there from wherever it is; false when it no longer can.
        std::function<bool()> reach;
        // The item whose controls belong to this place.
        std::function<QQuickItem*()> root;
        // Whether the application still shows this place.
        std::function<bool()> here;
        int depth = 0;
        int rank = 0;
    };

    struct Hooks
    {
        // Where the application is, as far as navigation goes (the page shown, the settings page):
        // an operation that changes it leads to another place.
        std::function<QString()> whereabouts;
        // Waits until every window has settled.
        std::function<bool()> settle;
        // The lines written on standard error and the QML engine's warnings since the last call.
        std::function<QStringList()> printed;
        // Puts back what an operation changed beyond its place: the language, the appearance, the
        // window's size, windows it hid.
        std::function<void()> restore;
        // Whether operating `item` means the same wherever it is met (the sidebar, the header),
        // so that it is operated once for all places.
        std::function<bool(QQuickItem*)> shared;
        // How late a place reached by navigating is explored: those that can take away what the
        // others show (disconnecting an agent, switching a page off) come last.
        std::function<int(const QString& whereabouts)> rank = [](const QString&) { return 0; };
        // Texts that come from the home (titles, names, paths), which interface text may quote.
        QSet<QString> data;
        // The interface is English: shown interface text holds no Chinese.
        bool english = false;
    };

    explicit Explorer(Hooks hooks);

    // Explores from `start`, and every place reached from it.
    void explore(Place start);
    QStringList findings() const;
    // How many operations the walk made.
    int operations() const { return m_operations; }

private:
    struct Control
    {
        QPointer<QQuickItem> item;
        QString kind;
        QString shape;
    };

    void explorePlace(const Place& place);
    bool arrive(const Place& place);
    std::vector<Control> controls(QQuickItem* root) const;
    QString shape(QQuickItem* item, QQuickItem* root) const;
    QString key(const Place& place, const Control& control) const;
    void operate(const Control& control);
    void press(QQuickItem* item);
    void type(QQuickItem* item);
    void typeText(QQuickItem* item, const QString& text);
    QString matchingWord(QQuickItem* field) const;
    // What one turn of the wheel over an item did, and the area it should have scrolled.
    struct Turn
    {
        enum Outcome
        {
            None,
            Moved,
            Still,
            Changed
        } outcome = None;
        QString area;
    };
    void wheel(const Place& place, const Control& control);
    Turn turnWheel(QQuickItem* item);
    void judge(const Place& place, const QString& step);
    void report(const QString& where, const QStringList& faults);
    // Opens the place `place` came from, then operates the control of `shape` there.
    static bool pressOpener(const Place& from, const QString& shape, Explorer* self);

    Hooks m_hooks;
    StateJudge m_judge;
    std::deque<Place> m_queue;
    QSet<QString> m_done;
    QSet<QString> m_navigators;
    QSet<QString> m_placesSeen;
    QSet<QString> m_statesJudged;
    QSet<QString> m_wheeled;
    QSet<QString> m_faults;
    QStringList m_findings;
    int m_operations = 0;
    ulong m_wheelTime = 1'000'000;
};

} // namespace ferrolune::test

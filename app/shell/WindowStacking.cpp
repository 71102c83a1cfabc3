#include "app/shell/WindowStacking.h"

#include "app/shell/X11Availability.h"

#include <QGuiApplication>
#include <QHash>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace ferrolune {

namespace {

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
using TreeReply = std::unique_ptr<xcb_query_tree_reply_t, FreeReply>;

TreeReply queryTree(xcb_connection_t* connection, xcb_window_t window)
{
    return TreeReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
}

// Each window's place among the root's children, bottom first: the window itself without a
// window manager, the frame a reparenting one put round it otherwise. None when a window is
// not on the X server.
std::optional<QHash<QWindow*, int>> serverStacking(const QList<QWindow*>& windows)
{
    const auto display = X11Availability::display();
    if (!display)
        return std::nullopt;
    xcb_connection_t* connection = display->connection;
    const TreeReply root = queryTree(connection, display->root);
    if (!root)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(root.get());
    const int count = xcb_query_tree_children_length(root.get());
    QHash<xcb_window_t, int> place;
    for (int index = 0; index < count; ++index)
        place.insert(children[index], index);
    QHash<QWindow*, int> stacking;
    for (QWindow* window : windows) {
        if (!window->handle())
            return std::nullopt;
        auto id = static_cast<xcb_window_t>(window->winId());
        while (!place.contains(id)) {
            const TreeReply tree = queryTree(connection, id);
            if (!tree || tree->parent == XCB_NONE || tree->parent == id)
                return std::nullopt;
            id = tree->parent;
        }
        stacking.insert(window, place.value(id));
    }
    return stacking;
}

} // namespace

WindowStacking::WindowStacking()
{
    if (qGuiApp)
        m_focus = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged,
                                   [this](QWindow* window) { activated(window); });
}

WindowStacking::~WindowStacking()
{
    QObject::disconnect(m_focus);
}

void WindowStacking::activated(QWindow* window)
{
    m_activation.removeIf([window](const QPointer<QWindow>& known) { return !known || known == window; });
    if (window)
        m_activation.append(window);
}

QList<QWindow*> WindowStacking::bottomToTop(QList<QWindow*> windows) const
{
    QHash<QWindow*, int> order;
    if (const auto stacking = serverStacking(windows)) {
        order = *stacking;
    } else {
        for (int index = 0; index < m_activation.size(); ++index)
            order.insert(m_activation.at(index), index);
    }
    std::stable_sort(windows.begin(), windows.end(),
                     [&order](QWindow* a, QWindow* b) { return order.value(a, -1) < order.value(b, -1); });
    return windows;
}

} // namespace ferrolune

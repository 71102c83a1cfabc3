#include "app/shell/FerrolunePanel.h"

#include <QKeyEvent>
#include <QQmlEngine>

namespace ferrolune {

using namespace Qt::StringLiterals;

FerrolunePanel::FerrolunePanel(QWindow* parent) : QQuickView(parent)
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    setColor(Qt::transparent);
    setResizeMode(QQuickView::SizeRootObjectToView);
    engine()->addImportPath(u"qrc:/qt/qml"_s);
}

void FerrolunePanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QQuickView::keyPressEvent(event);
        return;
    }
    event->accept();
    if (onEscape)
        onEscape();
}

} // namespace ferrolune

#include "app/shell/TextEditTarget.h"

#include <QMetaObject>

namespace ferrolune {

namespace {

bool isTextEditor(const QQuickItem& item)
{
    // TextInput and TextEdit, and the controls built on them, which are not public C++ types.
    for (const QMetaObject* type = item.metaObject(); type; type = type->superClass()) {
        const char* name = type->className();
        if (qstrcmp(name, "QQuickTextInput") == 0 || qstrcmp(name, "QQuickTextEdit") == 0)
            return true;
    }
    return false;
}

} // namespace

void TextEditTarget::capture(QQuickItem* focused)
{
    m_item = focused && isTextEditor(*focused) ? focused : nullptr;
    m_selectionStart = m_item ? m_item->property("selectionStart").toInt() : 0;
    m_selectionEnd = m_item ? m_item->property("selectionEnd").toInt() : 0;
}

bool TextEditTarget::writable() const
{
    return !m_item->property("readOnly").toBool();
}

bool TextEditTarget::revealsText() const
{
    // A password field neither gives its text away nor takes it out.
    const QVariant echoMode = m_item->property("echoMode");
    return !echoMode.isValid() || echoMode.toInt() == 0;
}

bool TextEditTarget::can(Command command) const
{
    if (!m_item || !m_item->isEnabled())
        return false;
    switch (command) {
    case Command::undo:
        return writable() && m_item->property("canUndo").toBool();
    case Command::cut:
        return writable() && revealsText() && hasSelection();
    case Command::copy:
        return revealsText() && hasSelection();
    case Command::paste:
        return m_item->property("canPaste").toBool();
    case Command::selectAll:
        return m_item->property("length").toInt() > 0;
    }
    return false;
}

void TextEditTarget::perform(Command command)
{
    if (!can(command))
        return;
    m_item->forceActiveFocus(Qt::PopupFocusReason);
    QMetaObject::invokeMethod(m_item, "select", Q_ARG(int, m_selectionStart), Q_ARG(int, m_selectionEnd));
    static constexpr const char* methods[] = {"undo", "cut", "copy", "paste", "selectAll"};
    QMetaObject::invokeMethod(m_item, methods[static_cast<int>(command)]);
    // What the field holds now, should the menu act on it again.
    capture(m_item);
}

} // namespace ferrolune

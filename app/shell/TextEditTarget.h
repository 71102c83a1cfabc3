#pragma once

#include <QPointer>
#include <QQuickItem>

namespace ferrolune {

// The text field the Edit menu acts on: the one that had the keyboard when the menu opened,
// with its selection then, since the open menu takes the keyboard (and the selection) from it.
class TextEditTarget final
{
public:
    enum class Command
    {
        undo,
        cut,
        copy,
        paste,
        selectAll
    };

    // Anything but a text field or text area leaves no target.
    void capture(QQuickItem* focused);
    bool can(Command command) const;
    // Gives the field the keyboard and its selection back, then acts.
    void perform(Command command);

private:
    bool hasSelection() const { return m_selectionEnd > m_selectionStart; }
    bool writable() const;
    bool revealsText() const;

    QPointer<QQuickItem> m_item;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
};

} // namespace ferrolune

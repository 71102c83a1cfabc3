/*
 * Walks a window's item tree and words a finding for each fault in names, placement, language or
 * list set-up. The walk hands visibility down from parent to child: names are judged for hidden
 * controls too, the rest only for what is shown. Language checks first strike out the home's own
 * texts, so quoted data is not taken for interface text. A second walk, for Repeaters in layouts,
 * adds its findings at the end.
 */
#include "StateJudge.h"

#include "ControlKinds.h"
#include "PageReach.h"
#include "RowsOutsideLayouts.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <functional>

namespace ferrolune::test {

using namespace Qt::StringLiterals;

namespace {

QString rectText(const QRectF& rect)
{
    return u"%1,%2 %3×%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

bool isToolTip(const QQuickItem* item)
{
    return item->inherits("QQuickPopupItem") && item->parent() && item->parent()->inherits("QQuickToolTip");
}

// The text a control shows of its own: its `text` as a text item under it draws it.
QString shownText(QQuickItem* item)
{
    const QString text = item->property("text").toString().simplified();
    // What an input holds is its content and not a label, so it is never compared with the name.
    if (text.isEmpty() || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        return {};
    // A hidden item ends the search below it, so a text counts only if everything between it and
    // the control shows too.
    const std::function<bool(QQuickItem*)> drawn = [&](QQuickItem* under) {
        if (!shows(under))
            return false;
        if (under != item && under->inherits("QQuickText") &&
            under->property("text").toString().simplified() == text)
            return true;
        const QList<QQuickItem*> children = under->childItems();
        return std::any_of(children.begin(), children.end(), drawn);
    };
    return drawn(item) ? text : QString();
}

bool hasLetterOrNumber(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// A name a program gave, not a person: one word of ASCII with an underscore or a capital inside
// it ("GlassTheme", "idle_row"), or the item's object name.
bool isIdentifier(const QString& name, const QQuickItem* item)
{
    // The caller has ruled out an empty name by now; it would equal an unset object name.
    if (name == item->objectName())
        return true;
    if (name.contains(u' ') ||
        std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() > 127; }))
        return false;
    if (name.contains(u'_'))
        return true;
    // "GlassTheme" is caught at index 5, where "T" follows "s"; "Sessions" and "URL" pass, as
    // neither has a capital right after a small letter.
    for (qsizetype index = 1; index < name.size(); ++index) {
        if (name.at(index - 1).isLower() && name.at(index).isUpper())
            return true;
    }
    return false;
}

bool isChinese(QChar c)
{
    // Ideographs, CJK punctuation and full-width forms: a lone "，" (U+FF0C) is enough to count.
    const char16_t u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF);
}

} // namespace

StateJudge::StateJudge(QSet<QString> data, bool english)
    : m_dataLongestFirst(data.cbegin(), data.cend()), m_english(english)
{
    // Longer texts must go first. With "日志" and "日志与数据库" both in the data, removing the short one
    // first would leave "与数据库", which no longer matches the long one and would be reported as
    // Chinese.
    std::sort(m_dataLongestFirst.begin(), m_dataLongestFirst.end(),
              [](const QString& one, const QString& other) { return one.size() > other.size(); });
}

QStringList StateJudge::faults(QQuickItem* root) const
{
    QAccessible::setActive(true);
    QStringList found;
    visit(root, shows(root), found);
    // Each finding arrives as "rows: ..."; taking everything from section 1 on drops that prefix
    // and keeps any later ": " in the text.
    for (const QString& rows : rowsInLayouts(root, u"rows"_s))
        found << rows.section(u": "_s, 1);
    return found;
}

bool StateJudge::otherLanguage(const QString& text) const
{
    if (!m_english || std::none_of(text.begin(), text.end(), isChinese))
        return false;
    QString left = text;
    for (const QString& data : m_dataLongestFirst)
        left.remove(data);
    return std::any_of(left.begin(), left.end(), isChinese);
}

void StateJudge::judgeName(QQuickItem* item, const QString& kind, bool shown, QStringList& faults) const
{
    // A hidden item is judged as assistive technology lists it: by its own announcement.
    QAccessibleInterface* own = exposed(item) ? QAccessible::queryAccessibleInterface(item) : nullptr;
    QAccessibleInterface* face = shown ? announcedFor(item) : own;
    // A hidden item whose own role is not one to act on is passed over, while a shown control in
    // the same position is reported below.
    if (!face || (!shown && !actsOn(face->role())))
        return;
    const QString name = face->text(QAccessible::Name).simplified();
    const QString what = kind + u" "_s + describeWithin(item) + (shown ? u""_s : u", hidden,"_s);
    // Only the first fault that fits is reported, so the later tests can rely on a name with
    // letters or numbers in it. The last one wants the drawn text inside the name, whatever the
    // case: "Save" drawn under the name "Save workspace" passes, under "Store" it does not. Drawn
    // text ending in "▾" is exempt.
    if (!actsOn(face->role()))
        faults << what + u" has no role a person acts on"_s;
    else if (name.isEmpty())
        faults << what + u" has no name"_s;
    else if (!hasLetterOrNumber(name))
        faults << what + u" is named only by a glyph «"_s + name + u'»';
    else if (isIdentifier(name, item))
        faults << what + u" is named by an identifier «"_s + name + u'»';
    else if (const QString drawn = shown ? shownText(item) : QString();
             hasLetterOrNumber(drawn) && !drawn.endsWith(u'▾') && !name.contains(drawn, Qt::CaseInsensitive))
        faults << what + u" is named «"_s + name + u"» while it shows «"_s + drawn + u'»';
    // Stands outside the chain, so one control can get a finding here as well.
    if (otherLanguage(name))
        faults << what + u" is named in Chinese: «"_s + name + u'»';
}

void StateJudge::visit(QQuickItem* item, bool shown, QStringList& faults) const
{
    if (isToolTip(item))
        return;
    // Once an ancestor is hidden, everything below it counts as hidden.
    shown = shown && shows(item);
    QString kind = controlKind(item);
    // What assistive technology offers as a control is judged as one, whatever draws it.
    if (kind.isEmpty() && exposed(item)) {
        QAccessibleInterface* own = QAccessible::queryAccessibleInterface(item);
        // Static text is left out because plain texts are judged further down by what they draw.
        if (own && actsOn(own->role()) && own->role() != QAccessible::StaticText)
            kind = u"announced control"_s;
    }
    // A disabled control's name is not judged, but its place in the window still is.
    if (!kind.isEmpty() && item->isEnabled())
        judgeName(item, kind, shown, faults);
    if (shown) {
        const QRectF window(0, 0, item->window()->width(), item->window()->height());
        const bool text = item->inherits("QQuickText") && !item->property("text").toString().isEmpty();
        if (item->width() > 0 && item->height() > 0 && (text || !kind.isEmpty())) {
            const QRectF drawn = text ? item->mapRectToScene(item->boundingRect()) : sceneRect(item);
            const QRectF part = shownPart(item, drawn);
            // One pixel of slack on each side absorbs rounding: in a window 800 wide, a part
            // ending at 800.5 passes and one ending at 802 is reported. An empty part means
            // nothing to judge.
            if (!part.isEmpty() && !window.adjusted(-1, -1, 1, 1).contains(part))
                faults << describeWithin(item) + u" leaves its window ("_s + rectText(part) + u" beyond "_s +
                              rectText(window) + u')';
        }
        if (text && otherLanguage(item->property("text").toString()))
            faults << describeWithin(item) + u" shows Chinese in the English interface"_s;
        if (item->inherits("QQuickTextInput") && otherLanguage(item->property("placeholderText").toString()))
            faults << describeWithin(item) + u" offers a Chinese placeholder in the English interface"_s;
        // Rows a list makes from a model may be half-made when the model resets; the items of an
        // object model are made already.
        const auto* model =
            item->inherits("QQuickItemView") ? item->property("model").value<QObject*>() : nullptr;
        if (item->inherits("QQuickItemView") && item->property("cacheBuffer").toInt() > 0 &&
            !(model && model->inherits("QQmlObjectModel")))
            faults << describeWithin(item) + u" builds rows ahead of its view (cacheBuffer "_s +
                          item->property("cacheBuffer").toString() + u')';
    }
    // Hidden items are descended into as well, since their controls' names are judged too.
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        visit(child, shown, faults);
}

} // namespace ferrolune::test

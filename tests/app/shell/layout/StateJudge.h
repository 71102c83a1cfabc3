#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class QQuickItem;

namespace ferrolune::test {

// What a person meets in one state of a window, judged from its item tree: every control
// assistive technology announces (shown or hidden) has a name a person gave it and that holds
// the text it shows; no control or text leaves its window; no interface text in the English
// interface is Chinese; no Repeater lays its rows directly in a layout; no list builds rows ahead
// of its view, where a reset of its model drops them half-made.
class StateJudge
{
public:
    // `data`: texts of the home (titles, names, paths) that interface text may quote.
    StateJudge(QSet<QString> data, bool english);

    QStringList faults(QQuickItem* root) const;

private:
    bool otherLanguage(const QString& text) const;
    void judgeName(QQuickItem* item, const QString& kind, bool shown, QStringList& faults) const;
    void visit(QQuickItem* item, bool shown, QStringList& faults) const;

    QStringList m_dataLongestFirst;
    bool m_english = false;
};

} // namespace ferrolune::test

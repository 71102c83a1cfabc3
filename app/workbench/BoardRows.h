#pragma once

#include <QList>
#include <QString>
#include <QtQmlIntegration>

namespace ferrolune {

// One session's card on the board.
struct BoardCard
{
    Q_GADGET
    QML_VALUE_TYPE(boardCard)
    Q_PROPERTY(QString sessionId MEMBER sessionId)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString providerId MEMBER providerId)
    Q_PROPERTY(QString providerName MEMBER providerName)
    Q_PROPERTY(QString marker MEMBER marker)
    Q_PROPERTY(QString accessibleName MEMBER accessibleName)

public:
    QString sessionId;
    QString title;
    QString providerId;
    QString providerName;
    // What the card is besides a session of its source, as every list marks it: "示例",
    // "已导入" or empty.
    QString marker;
    // The title, the mark and the agent, spoken as one.
    QString accessibleName;
    friend bool operator==(const BoardCard&, const BoardCard&) = default;
};

// One column of the board: its key, shown title and cards.
struct BoardColumn
{
    Q_GADGET
    QML_VALUE_TYPE(boardColumn)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(int count READ count)
    Q_PROPERTY(QList<ferrolune::BoardCard> cards MEMBER cards)

public:
    QString key;
    QString title;
    QList<BoardCard> cards;
    int count() const { return int(cards.size()); }
    friend bool operator==(const BoardColumn&, const BoardColumn&) = default;
};

// The inspection sheet's session; nothing but `found` false once it is gone.
struct BoardInspection
{
    Q_GADGET
    QML_VALUE_TYPE(boardInspection)
    Q_PROPERTY(bool found MEMBER found)
    Q_PROPERTY(QString providerId MEMBER providerId)
    Q_PROPERTY(QString providerName MEMBER providerName)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString phase MEMBER phase)
    Q_PROPERTY(QString sourceLabel MEMBER sourceLabel)
    Q_PROPERTY(bool sourceAvailable MEMBER sourceAvailable)
    Q_PROPERTY(bool showsPopout MEMBER showsPopout)

public:
    bool found = false;
    QString providerId;
    QString providerName;
    QString title;
    QString phase = QStringLiteral("unknown");
    QString sourceLabel;
    bool sourceAvailable = false;
    bool showsPopout = false;
    friend bool operator==(const BoardInspection&, const BoardInspection&) = default;
};

} // namespace ferrolune

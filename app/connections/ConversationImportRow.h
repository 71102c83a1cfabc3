#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// One of the first sessions a read conversation file holds, as its review lists it.
struct ConversationImportRow
{
    Q_GADGET
    QML_VALUE_TYPE(conversationImportRow)
    Q_PROPERTY(QString position MEMBER position)
    Q_PROPERTY(QString title MEMBER title)

public:
    // 1, 2 or 3
    QString position;
    QString title;

    friend bool operator==(const ConversationImportRow&, const ConversationImportRow&) = default;
};

} // namespace ferrolune

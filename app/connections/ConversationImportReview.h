#pragma once

#include "app/connections/ConversationImportRow.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The review of a read conversation file before it is saved.
struct ConversationImportReview
{
    Q_GADGET
    QML_VALUE_TYPE(conversationImportReview)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString filename MEMBER filename)
    Q_PROPERTY(QString sources MEMBER sources)
    Q_PROPERTY(QString count MEMBER count)
    Q_PROPERTY(QList<ConversationImportRow> rows MEMBER rows)
    Q_PROPERTY(QString more MEMBER more)
    Q_PROPERTY(bool canConfirm MEMBER canConfirm)

public:
    // a read file waits for review
    bool shown = false;
    QString filename;
    // the agents' names the file holds
    QString sources;
    QString count;
    // its first three sessions
    QList<ConversationImportRow> rows;
    QString more;
    bool canConfirm = false;

    friend bool operator==(const ConversationImportReview&, const ConversationImportReview&) = default;
};

} // namespace ferrolune

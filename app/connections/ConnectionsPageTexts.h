#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The connections page's header, empty state, data mode and import texts, by the names the view reads.
struct ConnectionsPageTexts
{
    Q_GADGET
    QML_VALUE_TYPE(connectionsPageTexts)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString connectHere MEMBER connectHere)
    Q_PROPERTY(QString scanTitle MEMBER scanTitle)
    Q_PROPERTY(bool scanning MEMBER scanning)
    Q_PROPERTY(QString detected MEMBER detected)
    Q_PROPERTY(QString detectedOnlyTitle MEMBER detectedOnlyTitle)
    Q_PROPERTY(QString copyTitle MEMBER copyTitle)
    Q_PROPERTY(QString privacy MEMBER privacy)
    Q_PROPERTY(QString searchPlaceholder MEMBER searchPlaceholder)
    Q_PROPERTY(QString searchAccessible MEMBER searchAccessible)
    Q_PROPERTY(QString regionTitle MEMBER regionTitle)
    Q_PROPERTY(QStringList regions MEMBER regions)
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle)
    Q_PROPERTY(QString emptyDetail MEMBER emptyDetail)
    Q_PROPERTY(QString showAllTitle MEMBER showAllTitle)
    Q_PROPERTY(QString dataModeTitle MEMBER dataModeTitle)
    Q_PROPERTY(QStringList dataModes MEMBER dataModes)
    Q_PROPERTY(int dataMode MEMBER dataMode)
    Q_PROPERTY(QString dataModeError MEMBER dataModeError)
    Q_PROPERTY(QString importTitle MEMBER importTitle)
    Q_PROPERTY(QString importedCount MEMBER importedCount)
    Q_PROPERTY(QString importStorageError MEMBER importStorageError)
    Q_PROPERTY(QString detailsTitle MEMBER detailsTitle)
    Q_PROPERTY(QString doneTitle MEMBER doneTitle)

public:
    QString title;
    QString connectHere;
    QString scanTitle;
    bool scanning = false;
    QString detected;
    QString detectedOnlyTitle;
    QString copyTitle;
    QString privacy;
    QString searchPlaceholder;
    QString searchAccessible;
    QString regionTitle;
    // every region, China, international
    QStringList regions;
    QString emptyTitle;
    QString emptyDetail;
    QString showAllTitle;
    QString dataModeTitle;
    QStringList dataModes;
    // 0 the examples, 1 the user's records
    int dataMode = 0;
    QString dataModeError;
    QString importTitle;
    QString importedCount;
    QString importStorageError;
    QString detailsTitle;
    QString doneTitle;

    friend bool operator==(const ConnectionsPageTexts&, const ConnectionsPageTexts&) = default;
};

} // namespace ferrolune

#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace ferrolune::test {

// Collects the warnings of the QML engine and of Qt Quick (binding loops, TypeErrors, polish
// loops, context misuse) while it lives, each with the scene it was printed in; they still reach
// the log.
class QmlWarnings
{
public:
    QmlWarnings();
    ~QmlWarnings();
    Q_DISABLE_COPY_MOVE(QmlWarnings)

    void setScene(const QString& scene);
    QStringList taken();

private:
    static bool fromQml(const char* category, const QString& message);
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    static inline QmlWarnings* active = nullptr;
    QtMessageHandler m_previous = nullptr;
    QMutex m_lock;
    QString m_scene = QStringLiteral("start");
    QStringList m_warnings;
};

} // namespace ferrolune::test

#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace ferrolune::test {

// Every line written to this process's standard error while it lives, whoever writes it: Qt's
// messages of every category and type, the libraries' own writes and the children that share
// the descriptor. The lines still reach the real standard error when taken.
class StderrLines
{
public:
    // Captures into a file at `path`.
    explicit StderrLines(const QString& path);
    ~StderrLines();
    Q_DISABLE_COPY_MOVE(StderrLines)

    // The lines written since the last call.
    QStringList taken();

private:
    int m_saved = -1;
    int m_file = -1;
    qint64 m_read = 0;
};

} // namespace ferrolune::test

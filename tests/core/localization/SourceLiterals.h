#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace ferrolune::test {

// The string literals of C++ source as the compiler sees them: escapes resolved, adjacent
// literals joined (`u"a" u"b"_s` is one text), comments and character literals left out.
QStringList cppStringLiterals(QStringView source);

// The string literals of QML or JavaScript source ("…" and '…'), escapes resolved, comments left
// out.
QStringList scriptStringLiterals(QStringView source);

// One source file of the program (app/, core/, platform/): C++ or QML and JavaScript.
struct ProgramSource
{
    QString path;
    QString text;
    bool cpp = false;

    // The string literals it holds, read as its language reads them.
    QStringList literals() const;
};

// Every C++, QML and JavaScript file of the program, read once per process.
const QList<ProgramSource>& programSources();

} // namespace ferrolune::test

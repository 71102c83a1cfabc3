#pragma once

#include <QStringList>
#include <QStringView>

namespace ferrolune::test {

// The string literals of C++ source as the compiler sees them: escapes resolved, adjacent
// literals joined (`u"a" u"b"_s` is one text), comments and character literals left out.
QStringList cppStringLiterals(QStringView source);

// The string literals of QML or JavaScript source ("…" and '…'), escapes resolved, comments left
// out.
QStringList scriptStringLiterals(QStringView source);

} // namespace ferrolune::test

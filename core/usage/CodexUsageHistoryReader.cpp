#include "core/usage/CodexUsageHistoryReader.h"

#include <QDir>

namespace ferrolune {

using namespace Qt::StringLiterals;

CodexUsageHistoryReader::CodexUsageHistoryReader(QString codexHome, QString cacheURL)
    : m_codexHome(std::move(codexHome)), m_cacheURL(std::move(cacheURL))
{}

QString CodexUsageHistoryReader::defaultHome(const Environment& environment)
{
    const auto value = environment.constFind(u"CODEX_HOME"_s);
    if (value != environment.constEnd() && value->startsWith(u'/') && !value->contains(QChar(u'\0')))
        return QDir::cleanPath(*value);
    return QDir::homePath() + u"/.codex"_s;
}

} // namespace ferrolune

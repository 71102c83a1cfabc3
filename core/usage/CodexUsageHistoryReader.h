#pragma once

#include <QHash>
#include <QString>

namespace ferrolune {

// Scans the Codex home for per-day token use and keeps its cache file. The scan itself belongs
// to the token-history component; the store only builds the reader and asks for its home.
class CodexUsageHistoryReader
{
public:
    using Environment = QHash<QString, QString>;

    CodexUsageHistoryReader(QString codexHome, QString cacheURL);

    const QString& codexHome() const { return m_codexHome; }
    const QString& cacheURL() const { return m_cacheURL; }

    // CODEX_HOME when it is set, absolute and free of NUL characters (cleaned); otherwise
    // ~/.codex. Pure.
    static QString defaultHome(const Environment& environment);

private:
    QString m_codexHome;
    QString m_cacheURL;
};

} // namespace ferrolune

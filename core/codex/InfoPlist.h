#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace ferrolune {

// The string values of an application bundle's Contents/Info.plist, read as the XML property
// list it is on disk. A binary property list cannot be read here.
class InfoPlist final
{
public:
    // A larger file is not read.
    static constexpr qint64 maximumBytes = 1024 * 1024;

    // Nothing when the file is missing, not a regular file, too large or not an XML property list
    // whose top level is a dictionary.
    static std::optional<InfoPlist> read(const QString& bundlePath);
    static std::optional<InfoPlist> parse(const QByteArray& bytes);

    // The value of a top-level key when it is a string.
    std::optional<QString> string(const QString& key) const;

private:
    QHash<QString, QString> m_strings;
};

} // namespace ferrolune

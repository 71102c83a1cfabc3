/*
 * Reads the top-level dictionary of a property list in one pass, pairing each key with the element
 * after it and keeping only string values. Any XML error, even after the dictionary, discards the
 * whole result.
 */
#include "core/codex/InfoPlist.h"

#include "core/codex/BoundedFile.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace ferrolune {

std::optional<InfoPlist> InfoPlist::read(const QString& bundlePath)
{
    const auto bytes = BoundedFile::read(bundlePath + u"/Contents/Info.plist"_s, maximumBytes);
    return bytes ? parse(*bytes) : std::nullopt;
}

std::optional<InfoPlist> InfoPlist::parse(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != u"plist" || !xml.readNextStartElement() ||
        xml.name() != u"dict")
        return std::nullopt;
    InfoPlist plist;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"key")
            return std::nullopt;
        const QString key = xml.readElementText();
        if (!xml.readNextStartElement())
            break;
        if (xml.name() == u"string")
            plist.m_strings.insert(key, xml.readElementText());
        else {
            // The last entry of a repeated key wins, so a value that is not a string must also
            // remove an earlier string.
            plist.m_strings.remove(key);
            xml.skipCurrentElement();
        }
    }
    // Reads on to the end, since a fault behind the dictionary would otherwise go unnoticed.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return std::nullopt;
    return plist;
}

std::optional<QString> InfoPlist::string(const QString& key) const
{
    const auto found = m_strings.constFind(key);
    return found == m_strings.constEnd() ? std::nullopt : std::optional(*found);
}

} // namespace ferrolune

#include "core/servers/OpenCodeServerProtocol.h"

#include <QStringList>
#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

const OpenCodeServerDialect& OpenCodeServerDialect::of(OpenCodeServerProtocol protocol)
{
    static const OpenCodeServerDialect v1{u"v1"_s,
                                          u"1.18.29"_s,
                                          1,
                                          u"/global/health"_s,
                                          true,
                                          u"/session/status"_s,
                                          {},
                                          u"busy"_s,
                                          {u"busy"_s, u"retry"_s, u"idle"_s},
                                          u"/session"_s,
                                          {},
                                          {}};
    static const OpenCodeServerDialect v2{u"v2"_s,           u"2.0.27"_s,  2,
                                          u"/api/info"_s,    false,        u"/api/session/active"_s,
                                          u"data"_s,         u"running"_s, {u"running"_s, {}, {}},
                                          u"/api/session"_s, u"data"_s,    u"location"_s};
    return protocol == OpenCodeServerProtocol::v1 ? v1 : v2;
}

std::optional<std::array<int, 3>> OpenCodeServerDialect::parse(const QString& version)
{
    const QStringList pieces = version.split(u'.');
    if (pieces.size() != 3)
        return std::nullopt;
    std::array<int, 3> numbers{};
    for (int index = 0; index < 3; ++index) {
        const QString& piece = pieces.at(index);
        if (piece.isEmpty() || piece.size() > 6 ||
            !std::all_of(piece.begin(), piece.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        numbers[static_cast<std::size_t>(index)] = piece.toInt();
    }
    return numbers;
}

bool OpenCodeServerDialect::accepts(const QString& version) const
{
    const auto numbers = parse(version);
    const auto verified = parse(verifiedVersion);
    return numbers && (*numbers)[0] == majorVersion && *numbers >= *verified;
}

bool OpenCodeServerDialect::knowsStatus(const QString& type) const
{
    return !type.isEmpty() &&
           std::find(knownStatusTypes.begin(), knownStatusTypes.end(), type) != knownStatusTypes.end();
}

} // namespace ferrolune

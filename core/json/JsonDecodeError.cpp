#include "core/json/JsonDecodeError.h"

namespace ferrolune {

namespace {

const char* kindName(JsonDecodeError::Kind kind)
{
    switch (kind) {
    case JsonDecodeError::Kind::malformed:
        return "malformed";
    case JsonDecodeError::Kind::missingKey:
        return "missingKey";
    case JsonDecodeError::Kind::wrongType:
        return "wrongType";
    case JsonDecodeError::Kind::unknownCase:
        return "unknownCase";
    case JsonDecodeError::Kind::invalidValue:
        return "invalidValue";
    }
    return "unknown";
}

std::string describe(JsonDecodeError::Kind kind, const std::string& path)
{
    std::string text = kindName(kind);
    if (!path.empty())
        text += " at " + path;
    return text;
}

} // namespace

JsonDecodeError::JsonDecodeError(Kind kind, std::string path)
    : std::runtime_error(describe(kind, path)), m_kind(kind), m_path(std::move(path))
{}

JsonDecodeError JsonDecodeError::within(std::string_view key) const
{
    std::string path(key);
    if (!m_path.empty())
        path += '.' + m_path;
    return JsonDecodeError(m_kind, std::move(path));
}

JsonDecodeError JsonDecodeError::within(std::size_t index) const
{
    return within(std::to_string(index));
}

} // namespace ferrolune

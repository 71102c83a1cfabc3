/*
 * Builds an error's path from the inside out: within() returns a new error of the same kind with
 * the outer key or index put in front.
 */
#include "core/json/JsonDecodeError.h"

namespace ferrolune {

JsonDecodeError::JsonDecodeError(Kind kind, std::string path)
    : TypedError(kind), m_path(std::move(path)), m_description(rawValue(kind))
{
    if (!m_path.empty())
        m_description += " at " + m_path;
}

JsonDecodeError JsonDecodeError::within(std::string_view key) const
{
    // "role" within index 2 becomes "2.role".
    std::string path(key);
    if (!m_path.empty())
        path += '.' + m_path;
    return JsonDecodeError(kind(), std::move(path));
}

JsonDecodeError JsonDecodeError::within(std::size_t index) const
{
    return within(std::to_string(index));
}

} // namespace ferrolune

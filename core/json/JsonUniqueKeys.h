#pragma once

#include "core/json/JsonText.h"

#include <QByteArray>

namespace ferrolune {

// parseJson for answers of other programs where a key its object already holds makes the
// text malformed, instead of replacing the earlier value.
Json parseJsonUniqueKeys(std::string_view text);
// The same for bytes Qt holds.
inline Json parseJsonUniqueKeys(const QByteArray& bytes)
{
    return parseJsonUniqueKeys(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
}

} // namespace ferrolune

#include "core/sessions/kimi/KimiSessionRecords.h"

#include "core/json/InternetDateTime.h"
#include "core/sessions/common/LocalDirectoryError.h"

namespace ferrolune {

namespace {

[[noreturn]] void refuse()
{
    throw LocalDirectoryError(LocalDirectoryError::Case::invalidSessionMetadata);
}

} // namespace

KimiStoredDate JsonCoding<KimiStoredDate>::decode(const Json& value)
{
    if (isJsonNumber(value))
        return {instantFromUnix(decodeJson<double>(value) / 1000)};
    if (!value.is_string())
        refuse();
    const auto instant = InternetDateTime::parse(decodeJson<QString>(value));
    if (!instant)
        refuse();
    return {*instant};
}

} // namespace ferrolune

#pragma once

#include "core/json/JsonCoding.h"

#include <gtest/gtest.h>
#include <ostream>

namespace ferrolune {

// One key of a valid record document replaced by other JSON, or removed (value nullptr),
// and whether the record still decodes.
struct FieldChange
{
    const char* key;
    const char* value;
    bool decodes;
};

inline void PrintTo(const FieldChange& change, std::ostream* out)
{
    *out << change.key << " = " << (change.value ? change.value : "(removed)");
}

template <typename T> void expectDecoding(Json document, const FieldChange& change)
{
    if (change.value)
        document[change.key] = parseJson(change.value);
    else
        document.erase(change.key);
    if (change.decodes)
        EXPECT_NO_THROW(decodeJson<T>(document));
    else
        EXPECT_THROW(decodeJson<T>(document), JsonDecodeError);
}

} // namespace ferrolune

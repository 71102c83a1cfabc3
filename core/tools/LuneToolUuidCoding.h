#pragma once

#include "core/json/JsonCoding.h"

#include <QUuid>

namespace ferrolune {

// A UUID as the local tools' records hold it: written upper-case in its 36-character form,
// read in either case; any other text fails the record.
template <> struct JsonCoding<QUuid>
{
    static QUuid decode(const Json& value);
    static Json encode(const QUuid& value);
};

// The upper-case 36-character text of `id`.
QString luneToolUuidText(const QUuid& id);

} // namespace ferrolune

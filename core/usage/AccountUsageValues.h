#pragma once

#include "core/json/JsonText.h"
#include "hooksupport/Instant.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace ferrolune {

// Strict readers of single values taken from a vendor's credential or answer; `value` is
// nothing when the key is absent.
class AccountUsageValues final
{
public:
    AccountUsageValues() = delete;

    static constexpr qsizetype maximumHeaderLength = 16384;

    // A non-empty text of at most 16,384 characters without control or format characters:
    // safe to put in a request header.
    static std::optional<QString> header(const Json* value);
    // A JSON number (not a boolean) or a text that is a number as a whole, finite, 0…10^15.
    static std::optional<double> number(const Json* value);
    // An internet date-time text, with or without a fraction of a second.
    static std::optional<Instant> parseDate(const Json* value);

    // Refuses a vendor answer of another shape: AccountUsageReadError(invalidResponse).
    [[noreturn]] static void refuse();
    // The bytes decoded as a JSON object; AccountUsageReadError(invalidResponse) otherwise.
    static Json object(const QByteArray& bytes);

    // The member `key` of `object`, nothing when `object` is not an object or lacks it.
    static const Json* member(const Json& object, const char* key);
};

} // namespace ferrolune

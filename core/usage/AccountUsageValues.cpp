#include "core/usage/AccountUsageValues.h"

#include "core/json/InternetDateTime.h"
#include "core/json/JsonNumberToken.h"
#include "core/json/JsonUniqueKeys.h"
#include "core/usage/AccountUsageReadError.h"

#include <QList>
#include <charconv>
#include <cmath>

namespace ferrolune {

namespace {

std::optional<double> checkedRange(double value)
{
    if (!std::isfinite(value) || value < 0 || value > 1e15)
        return std::nullopt;
    return value;
}

} // namespace

void AccountUsageValues::refuse()
{
    throw AccountUsageReadError(AccountUsageReadError::Case::invalidResponse);
}

Json AccountUsageValues::object(const QByteArray& bytes)
{
    try {
        Json document = parseJsonUniqueKeys(bytes);
        if (document.is_object())
            return document;
    } catch (const std::exception&) {
    }
    refuse();
}

const Json* AccountUsageValues::member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> AccountUsageValues::header(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value->get_ref<const std::string&>());
    if (text.isEmpty())
        return std::nullopt;
    qsizetype characters = 0;
    for (const char32_t scalar : text.toUcs4()) {
        const auto category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return std::nullopt;
        ++characters;
    }
    if (characters > maximumHeaderLength)
        return std::nullopt;
    return text;
}

std::optional<double> AccountUsageValues::number(const Json* value)
{
    if (!value || value->is_boolean())
        return std::nullopt;
    if (const auto token = jsonNumberText(*value))
        return checkedRange(jsonNumberValue(*token));
    if (value->is_number())
        return checkedRange(value->get<double>());
    if (!value->is_string())
        return std::nullopt;
    // The whole text must be the number: no blanks before or after, nothing else.
    const auto& text = value->get_ref<const std::string&>();
    double parsed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return checkedRange(parsed);
}

std::optional<Instant> AccountUsageValues::parseDate(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return InternetDateTime::parse(std::string_view(value->get_ref<const std::string&>()));
}

} // namespace ferrolune

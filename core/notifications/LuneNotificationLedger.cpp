#include "core/notifications/LuneNotificationLedger.h"

namespace ferrolune {

void LuneNotificationLedger::age(const QSet<QString>& presentKeys, Instant now)
{
    for (auto entry = consumed.begin(); entry != consumed.end();) {
        const double age = now - entry.value();
        if (presentKeys.contains(entry.key())) {
            if (age > renewalAge)
                entry.value() = now;
            ++entry;
        } else if (age > retentionAge) {
            entry = consumed.erase(entry);
        } else {
            ++entry;
        }
    }
}

LuneNotificationLedger JsonCoding<LuneNotificationLedger>::decode(const Json& value)
{
    LuneNotificationLedger ledger;
    ledger.schemaVersion = requiredField<int>(value, "schemaVersion");
    ledger.hasBaseline = requiredField<bool>(value, "hasBaseline");
    ledger.observationStartedAt = optionalField<double>(value, "observationStartedAt");
    const Json* consumed = jsonMember(value, "consumed");
    if (!consumed)
        throw JsonDecodeError(JsonDecodeError::Kind::missingKey, "consumed");
    requireJsonObject(*consumed);
    ledger.consumed.reserve(static_cast<qsizetype>(consumed->size()));
    for (const auto& [key, date] : consumed->items()) {
        try {
            ledger.consumed.insert(QString::fromStdString(key), decodeJson<double>(date));
        } catch (const JsonDecodeError& error) {
            throw error.within("consumed");
        }
    }
    return ledger;
}

Json JsonCoding<LuneNotificationLedger>::encode(const LuneNotificationLedger& ledger)
{
    Json object = Json::object();
    writeField(object, "schemaVersion", ledger.schemaVersion);
    writeField(object, "hasBaseline", ledger.hasBaseline);
    writeOptionalField(object, "observationStartedAt", ledger.observationStartedAt);
    Json consumed = Json::object();
    for (auto entry = ledger.consumed.cbegin(); entry != ledger.consumed.cend(); ++entry)
        consumed[entry.key().toStdString()] = encodeJson<double>(entry.value());
    object["consumed"] = std::move(consumed);
    return object;
}

} // namespace ferrolune

#pragma once

#include "core/json/JsonCoding.h"
#include "hooksupport/Instant.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace ferrolune {

// Which event keys are used up, and since when events have been watched at all.
struct LuneNotificationLedger
{
    static constexpr int currentSchemaVersion = 1;
    static constexpr qsizetype maximumEntries = 10000;
    static constexpr qsizetype maximumEncodedBytes = 2000000;
    // A key still in the snapshot has its date renewed once it is this old...
    static constexpr double renewalAge = 86400;
    // ...and one absent from the snapshot for this long is forgotten.
    static constexpr double retentionAge = 259200;

    int schemaVersion = currentSchemaVersion;
    bool hasBaseline = false;
    std::optional<Instant> observationStartedAt;
    // Event key → when it was consumed.
    QHash<QString, Instant> consumed;

    // Keeps the ledger from growing with every ended turn: renews the keys of `presentKeys`
    // older than renewalAge to `now` and drops absent keys older than retentionAge. An event
    // that comes back after being dropped is old enough that the policy consumes a session's
    // event unseen; a reminder hidden overnight is kept.
    void age(const QSet<QString>& presentKeys, Instant now);

    friend bool operator==(const LuneNotificationLedger&, const LuneNotificationLedger&) = default;
};

template <> struct JsonCoding<LuneNotificationLedger>
{
    static LuneNotificationLedger decode(const Json& value);
    static Json encode(const LuneNotificationLedger& ledger);
};

} // namespace ferrolune

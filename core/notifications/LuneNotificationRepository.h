#pragma once

#include "core/notifications/LuneNotificationLedger.h"
#include "core/notifications/LuneNotificationPreferences.h"
#include "core/storage/LuneLocalToolRepository.h"

#include <QString>
#include <utility>

namespace ferrolune {

// The two notification files of the data directory. Saves nothing before a successful load,
// validates on the way in and out, and reports every failure as a LuneNotificationStorageError.
class LuneNotificationRepository final
{
public:
    static inline const QString preferencesFileName = QStringLiteral("system-notification-preferences.json");
    static inline const QString ledgerFileName = QStringLiteral("system-notification-ledger.json");

    // No file access.
    explicit LuneNotificationRepository(const QString& directory);

    std::pair<LuneNotificationPreferences, LuneNotificationLedger> load();
    void savePreferences(const LuneNotificationPreferences& preferences);
    void saveLedger(const LuneNotificationLedger& ledger);

private:
    static void validate(const LuneNotificationLedger& ledger);

    LuneLocalToolRepository<LuneNotificationPreferences> m_preferencesRepository;
    LuneLocalToolRepository<LuneNotificationLedger> m_ledgerRepository;
    bool m_loaded = false;
};

} // namespace ferrolune

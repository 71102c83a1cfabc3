#include "core/notifications/LuneNotificationRepository.h"

#include "core/json/JsonRecord.h"
#include "core/notifications/LuneNotificationStorageError.h"

#include <cmath>

namespace ferrolune {

namespace {

using Error = LuneNotificationStorageError;

// Runs `work`, turning every failure into the notification error it stands for.
template <typename Work> auto mapped(Work&& work)
{
    try {
        return work();
    } catch (const LuneNotificationStorageError&) {
        throw;
    } catch (const LuneLocalToolError& error) {
        if (error.reason() == LuneLocalToolError::Case::changed)
            throw Error(Error::Case::changed);
        if (error.reason() == LuneLocalToolError::Case::unavailable)
            throw Error(Error::Case::unavailable);
        throw Error(Error::Case::invalid);
    } catch (const std::exception&) {
        throw Error(Error::Case::invalid);
    }
}

} // namespace

LuneNotificationRepository::LuneNotificationRepository(const QString& directory)
    : m_preferencesRepository(directory + u'/' + preferencesFileName),
      m_ledgerRepository(directory + u'/' + ledgerFileName)
{}

std::pair<LuneNotificationPreferences, LuneNotificationLedger> LuneNotificationRepository::load()
{
    m_loaded = false;
    const LuneNotificationPreferences preferences =
        mapped([this] { return m_preferencesRepository.load(LuneNotificationPreferences()); });
    const LuneNotificationLedger ledger =
        mapped([this] { return m_ledgerRepository.load(LuneNotificationLedger()); });
    if (!preferences.isValid())
        throw Error(Error::Case::invalid);
    validate(ledger);
    m_loaded = true;
    return {preferences, ledger};
}

void LuneNotificationRepository::savePreferences(const LuneNotificationPreferences& preferences)
{
    if (!m_loaded || !preferences.isValid())
        throw Error(Error::Case::invalid);
    mapped([&] { m_preferencesRepository.save(preferences); });
}

void LuneNotificationRepository::saveLedger(const LuneNotificationLedger& ledger)
{
    if (!m_loaded)
        throw Error(Error::Case::invalid);
    validate(ledger);
    const std::string encoded = mapped([&] { return dumpJson(encodeJson(ledger)); });
    if (std::ssize(encoded) > LuneNotificationLedger::maximumEncodedBytes)
        throw Error(Error::Case::full);
    mapped([&] { m_ledgerRepository.save(ledger); });
}

void LuneNotificationRepository::validate(const LuneNotificationLedger& ledger)
{
    if (ledger.consumed.size() > LuneNotificationLedger::maximumEntries)
        throw Error(Error::Case::full);
    if (ledger.schemaVersion != LuneNotificationLedger::currentSchemaVersion)
        throw Error(Error::Case::invalid);
    for (const Instant date : ledger.consumed)
        if (!std::isfinite(date))
            throw Error(Error::Case::invalid);
    if (ledger.observationStartedAt && !std::isfinite(*ledger.observationStartedAt))
        throw Error(Error::Case::invalid);
}

} // namespace ferrolune

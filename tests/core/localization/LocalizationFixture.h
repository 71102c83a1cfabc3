/*
 * Builds a localization over an INI file in a temporary directory and counts two of its signals.
 * The counters are connected after construction, so nothing emitted while constructing is counted.
 * Instances from create share the file but not the counters, and they read the system languages
 * through the fixture, so they must not outlive it.
 */
#pragma once

#include "core/localization/LuneLocalization.h"
#include "testsupport/TemporaryDirectory.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <memory>

namespace ferrolune::test {

// A localization over its own settings file, counting the change notices it sends.
class LocalizationFixture
{
public:
    explicit LocalizationFixture(QStringList preferredLanguages = {}, QStringList systemLanguages = {})
        : m_systemLanguages(std::move(systemLanguages))
    {
        m_localization = create(std::move(preferredLanguages));
        QObject::connect(m_localization.get(), &LuneLocalization::languageDidChange, [this] { ++m_notices; });
        QObject::connect(m_localization.get(), &LuneLocalization::revisionChanged,
                         [this] { ++m_revisionNotices; });
    }

    // Another localization over the same settings file, as after a restart.
    std::unique_ptr<LuneLocalization> create(QStringList preferredLanguages = {}) const
    {
        // The callback reads m_systemLanguages at each call, so a list set later is seen at the
        // next query.
        return std::make_unique<LuneLocalization>(
            std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat), std::move(preferredLanguages),
            [this] { return m_systemLanguages; });
    }

    QString settingsPath() const { return QString::fromStdString(m_directory.file("settings.ini")); }
    void setSystemLanguages(QStringList languages) { m_systemLanguages = std::move(languages); }

    LuneLocalization& localization() { return *m_localization; }
    int notices() const { return m_notices; }
    int revisionNotices() const { return m_revisionNotices; }

private:
    // Declared before the localization and so destroyed after it: QSettings may still write its
    // file while being destroyed.
    TemporaryDirectory m_directory;
    QStringList m_systemLanguages;
    std::unique_ptr<LuneLocalization> m_localization;
    int m_notices = 0;
    int m_revisionNotices = 0;
};

} // namespace ferrolune::test

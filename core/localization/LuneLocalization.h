#pragma once

#include "core/localization/LuneLanguage.h"
#include "core/localization/LuneLocalizedMessage.h"

#include <QLocale>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace ferrolune {

// The interface language (the user's choice, kept in the settings, and the
// system's preferred languages) and the rendering of every text in it.
// Every member may be called from any thread.
class LuneLocalization final : public QObject
{
    Q_OBJECT
    // Changes whenever the resolved language may have changed, so bindings
    // that render texts re-evaluate.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    using LanguageSource = std::function<QStringList()>;

    // The settings key of the selection, and the in-process notice of a change.
    static inline const QString preferenceKey = QStringLiteral("ferrolune.language");
    static inline const QString didChange = QStringLiteral("Ferrolune.LanguageDidChange");

    // Reads the stored selection from `settings`; `systemLanguages` is asked again by
    // refreshSystemLanguage().
    LuneLocalization(std::unique_ptr<QSettings> settings, QStringList preferredLanguages,
                     LanguageSource systemLanguages = systemPreferredLanguages);
    ~LuneLocalization() override;
    Q_DISABLE_COPY_MOVE(LuneLocalization)

    // Created on first use, from the user's settings and the system's languages then.
    static LuneLocalization& shared();
    // The system's preferred interface languages, most preferred first.
    static QStringList systemPreferredLanguages();

    LuneLanguage selection() const;
    void setSelection(LuneLanguage language);
    LuneLanguage resolvedLanguage() const;
    QLocale locale() const;
    void refreshSystemLanguage();

    // The message in `language` (the current one when absent), values in place.
    QString render(const LuneLocalizedMessage& message,
                   std::optional<LuneLanguage> language = std::nullopt) const;
    // A text that arrived as data, in `language` (the current one when absent) when the
    // catalog knows it.
    QString display(const QString& text, std::optional<LuneLanguage> language = std::nullopt) const;

    int revision() const { return m_revision.load(); }

Q_SIGNALS:
    // Emitted on the thread that made the change, outside the lock.
    void languageDidChange();
    void revisionChanged();

private:
    void announceChange();

    mutable QMutex m_lock;
    std::unique_ptr<QSettings> m_settings;
    LuneLanguage m_stored = LuneLanguage::system;
    QStringList m_preferredLanguages;
    LanguageSource m_systemLanguages;
    std::atomic<int> m_revision{0};
};

} // namespace ferrolune

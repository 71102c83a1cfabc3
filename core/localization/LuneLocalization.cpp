/*
 * Holds the chosen interface language and turns messages into text in it. The stored choice is
 * resolved against the preferred-language list, so both are read under one lock. Chinese templates
 * double as lookup keys: English goes through the English catalog, while another resolved language
 * fills in the template itself. Text that arrives already rendered takes the opposite path,
 * through the reverse catalog back to a message. A change is stored under the lock, and the lock
 * is released before it is announced.
 */
#include "core/localization/LuneLocalization.h"

#include "core/json/JsonEnum.h"
#include "core/localization/LuneEnglishCatalog.h"
#include "core/localization/LuneReverseCatalog.h"
#include "core/localization/LuneTemplate.h"
#include "platform/SettingsFile.h"

#include <QCoreApplication>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace ferrolune {

LuneLocalization::LuneLocalization(std::unique_ptr<QSettings> settings, QStringList preferredLanguages,
                                   LanguageSource systemLanguages)
    : m_settings(std::move(settings)), m_preferredLanguages(std::move(preferredLanguages)),
      m_systemLanguages(std::move(systemLanguages))
{
    // When the stored text yields no language, m_stored keeps its default, system.
    if (const auto language = enumFromRawValue<LuneLanguage>(m_settings->value(preferenceKey).toString()))
        m_stored = *language;
}

LuneLocalization::~LuneLocalization() = default;

LuneLocalization& LuneLocalization::shared()
{
    // Never destroyed: texts may be rendered while the process winds down.
    static LuneLocalization* const instance = [] {
        auto* created = new LuneLocalization(SettingsFile::open(), systemPreferredLanguages());
        // Whichever thread asks first, the object lives with the application.
        if (const auto* application = QCoreApplication::instance())
            created->moveToThread(application->thread());
        return created;
    }();
    return *instance;
}

// Qt reads LANGUAGE, then LC_ALL, LC_MESSAGES and LANG, as the C library does.
QStringList LuneLocalization::systemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

LuneLanguage LuneLocalization::selection() const
{
    QMutexLocker locker(&m_lock);
    return m_stored;
}

void LuneLocalization::setSelection(LuneLanguage language)
{
    {
        // The inner braces release the lock before announceChange(). QMutex is not recursive, so a
        // directly connected handler that calls selection() or render() would deadlock on a held
        // one.
        QMutexLocker locker(&m_lock);
        if (m_stored == language)
            return;
        m_stored = language;
        m_settings->setValue(preferenceKey, rawValueString(language));
        m_settings->sync();
    }
    announceChange();
}

LuneLanguage LuneLocalization::resolvedLanguage() const
{
    QMutexLocker locker(&m_lock);
    return resolved(m_stored, m_preferredLanguages);
}

QLocale LuneLocalization::locale() const
{
    // resolvedLanguage() takes the lock itself, so this must not run with m_lock held.
    if (resolvedLanguage() == LuneLanguage::english)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
}

void LuneLocalization::refreshSystemLanguage()
{
    // Asked before locking, so a slow source, or one that calls back into this object, blocks
    // nobody.
    auto languages = m_systemLanguages();
    {
        QMutexLocker locker(&m_lock);
        if (languages == m_preferredLanguages)
            return;
        m_preferredLanguages = std::move(languages);
    }
    announceChange();
}

QString LuneLocalization::render(const LuneLocalizedMessage& message,
                                 std::optional<LuneLanguage> language) const
{
    LuneLanguage target = LuneLanguage::system;
    {
        // The lock covers only the choice of language; substitution reads the message and the
        // catalogs, not the guarded members.
        QMutexLocker locker(&m_lock);
        target = resolved(language.value_or(m_stored), m_preferredLanguages);
    }
    if (target != LuneLanguage::english)
        return LuneTemplate::substitute(message.key, message.arguments);
    const auto& catalog = LuneEnglishCatalog::values();
    const auto it = catalog.constFind(message.key);
    // A key without an English entry falls back to its Chinese template, still with its values
    // filled in.
    return LuneTemplate::substitute(it == catalog.cend() ? message.key : *it, message.arguments);
}

QString LuneLocalization::display(const QString& text, std::optional<LuneLanguage> language) const
{
    const bool english = (language ? *language : resolvedLanguage()) == LuneLanguage::english;
    const auto& catalog = LuneEnglishCatalog::values();
    // The exact lookups come first and the patterns last, since a pattern may also fit a text that
    // is an entry of its own.
    if (const auto it = catalog.constFind(text); it != catalog.cend())
        return english ? *it : text;
    const auto& reverse = LuneReverseCatalog::shared();
    if (const auto key = reverse.chineseKey(text))
        return english ? text : *key;
    if (const auto message = reverse.match(text))
        return render(*message, english ? LuneLanguage::english : LuneLanguage::simplifiedChinese);
    return text;
}

void LuneLocalization::announceChange()
{
    // Raised before the signals, so a binding woken by revisionChanged() already reads the new
    // number.
    ++m_revision;
    Q_EMIT revisionChanged();
    Q_EMIT languageDidChange();
}

} // namespace ferrolune

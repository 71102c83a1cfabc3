#include "app/design/LuneQtTranslations.h"

#include "core/localization/LuneLocalization.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {
Q_LOGGING_CATEGORY(lcTranslations, "ferrolune.app.design")
} // namespace

LuneQtTranslations::LuneQtTranslations(LuneLocalization& localization, QObject* parent)
    : QObject(parent), m_localization(localization)
{
    // A switch may be announced on another thread; the translator changes on this one.
    connect(&m_localization, &LuneLocalization::languageDidChange, this, &LuneQtTranslations::follow);
    follow();
}

LuneQtTranslations::~LuneQtTranslations()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

void LuneQtTranslations::follow()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
    m_installed = false;
    // Qt's texts are English already; only another language needs its catalogue.
    const QLocale locale = m_localization.locale();
    if (locale.language() == QLocale::English)
        return;
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!m_translator.load(locale, u"qt"_s, u"_"_s, directory)) {
        qCWarning(lcTranslations) << "No Qt translations for" << locale.name() << "in" << directory;
        return;
    }
    m_installed = QCoreApplication::installTranslator(&m_translator);
}

} // namespace ferrolune

#include "platform/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QSettings> named(const QString& organisation)
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organisation,
                                       u"Ferrolune"_s);
}

// Earlier builds wrote the workbench's frame and the dsh flag through QSettings() without an
// organisation; their values move once, and the old file goes with its folder when that is empty.
void moveEarlierFile(QSettings& settings)
{
    const QString earlier = named(u"Unknown Organization"_s)->fileName();
    if (!QFileInfo::exists(earlier))
        return;
    {
        const QSettings old(earlier, QSettings::NativeFormat);
        for (const QString& key : old.allKeys()) {
            if (!settings.contains(key))
                settings.setValue(key, old.value(key));
        }
    }
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return;
    QFile::remove(earlier);
    QDir().rmdir(QFileInfo(earlier).path());
}

} // namespace

std::unique_ptr<QSettings> SettingsFile::open()
{
    std::unique_ptr<QSettings> settings = named(u"Ferrolune"_s);
    static std::once_flag moved;
    std::call_once(moved, [&settings] { moveEarlierFile(*settings); });
    return settings;
}

} // namespace ferrolune

#include "app/notifications/LuneSystemNotificationTransport.h"

#include "app/notifications/LuneNotificationDeliveryError.h"
#include "core/json/JsonEnum.h"
#include "core/notifications/LuneNotificationContent.h"

namespace ferrolune {

namespace {

using namespace Qt::StringLiterals;

const QString identifierKey = u"identifier"_s;
const QString kindKey = u"kind"_s;
const QString sourceKey = u"sourceID"_s;
const QString occurrenceKey = u"occurrenceID"_s;

std::optional<QString> valueOf(const QHash<QString, QString>& userInfo, const QString& key)
{
    const auto found = userInfo.constFind(key);
    if (found == userInfo.cend())
        return std::nullopt;
    return *found;
}

} // namespace

LuneSystemNotificationTransport::LuneSystemNotificationTransport(QDBusConnection bus, int timeoutMilliseconds)
    : m_desktop(std::make_unique<DesktopNotifications>(std::move(bus), timeoutMilliseconds))
{
    QObject::connect(m_desktop.get(), &DesktopNotifications::activated, m_desktop.get(),
                     [this](const QHash<QString, QString>& userInfo) {
                         if (!m_handler)
                             return;
                         m_handler(LuneNotificationResponse{
                             userInfo.value(identifierKey), valueOf(userInfo, kindKey),
                             valueOf(userInfo, sourceKey), valueOf(userInfo, occurrenceKey)});
                     });
}

QCoro::Task<LuneNotificationAuthorization> LuneSystemNotificationTransport::settings()
{
    const std::optional<QStringList> capabilities = co_await m_desktop->capabilities();
    if (!capabilities)
        co_return LuneNotificationAuthorization{LuneNotificationAuthorization::Status::serviceMissing, false,
                                                false};
    co_return LuneNotificationAuthorization{LuneNotificationAuthorization::Status::authorized, true,
                                            capabilities->contains(u"sound"_s)};
}

QCoro::Task<> LuneSystemNotificationTransport::submit(LuneNotificationEvent event, QString body, bool sound)
{
    DesktopNotificationRequest request;
    request.appName = LuneNotificationContent::title;
    request.icon = desktopEntry;
    request.summary = LuneNotificationContent::title;
    request.body = std::move(body);
    request.openLabel = LuneNotificationContent::openActionLabel();
    request.desktopEntry = desktopEntry;
    request.sound = sound;
    request.userInfo = {{identifierKey, event.key()},
                        {kindKey, rawValueString(event.kind)},
                        {sourceKey, event.sourceID},
                        {occurrenceKey, event.occurrenceID}};
    // Awaited outside the condition: GCC 12 lays out a co_await inside an if condition
    // wrongly, and the coroutine resumes into a broken frame.
    const std::optional<quint32> id = co_await m_desktop->notify(std::move(request));
    if (!id)
        throw LuneNotificationDeliveryError(LuneNotificationDeliveryError::Case::notAccepted);
}

QCoro::Task<bool> LuneSystemNotificationTransport::requestAuthorization()
{
    const std::optional<QStringList> capabilities = co_await m_desktop->capabilities();
    if (!capabilities)
        throw LuneNotificationDeliveryError(LuneNotificationDeliveryError::Case::noPrompt);
    co_return true;
}

void LuneSystemNotificationTransport::setClickHandler(ClickHandler handler)
{
    m_handler = std::move(handler);
}

} // namespace ferrolune

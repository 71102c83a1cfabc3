/*
 * Switches the autostart entry on or off and publishes its resulting status along with the message
 * of a failed attempt.
 */
#include "app/settings/LoginItemModel.h"

namespace ferrolune {

LoginItemModel::LoginItemModel(QObject* parent) : LoginItemModel(AutostartEntry::forThisProcess(), parent) {}

LoginItemModel::LoginItemModel(AutostartEntry entry, QObject* parent)
    : QObject(parent), m_entry(std::move(entry)), m_status(m_entry.status())
{}

void LoginItemModel::setEnabled(bool on)
{
    try {
        if (on)
            m_entry.registerEntry();
        else
            m_entry.unregisterEntry();
        m_error.clear();
    } catch (const AutostartEntry::Error& error) {
        m_error = QString::fromLocal8Bit(error.what());
    }
    // Read back after a failure too, so the switch shows the real state and not the requested one.
    m_status = m_entry.status();
    Q_EMIT changed();
}

} // namespace ferrolune

#include "app/shell/LuneGlobalShortcut.h"

#include "app/design/LuneAppSettings.h"
#include "app/shell/X11Availability.h"
#include "core/localization/LuneL.h"
#include "platform/GlobalShortcutsPortal.h"
#include "platform/X11KeyGrab.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <array>
#include <utility>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// Mac virtual key codes of the ANSI keyboard and the X keysyms of the same keys.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 70> keyTable{{
    {0, 'a'},      {1, 's'},      {2, 'd'},      {3, 'f'},      {4, 'h'},      {5, 'g'},      {6, 'z'},
    {7, 'x'},      {8, 'c'},      {9, 'v'},      {11, 'b'},     {12, 'q'},     {13, 'w'},     {14, 'e'},
    {15, 'r'},     {16, 'y'},     {17, 't'},     {18, '1'},     {19, '2'},     {20, '3'},     {21, '4'},
    {22, '6'},     {23, '5'},     {24, '='},     {25, '9'},     {26, '7'},     {27, '-'},     {28, '8'},
    {29, '0'},     {30, ']'},     {31, 'o'},     {32, 'u'},     {33, '['},     {34, 'i'},     {35, 'p'},
    {36, 0xff0d},  {37, 'l'},     {38, 'j'},     {39, '\''},    {40, 'k'},     {41, ';'},     {42, '\\'},
    {43, ','},     {44, '/'},     {45, 'n'},     {46, 'm'},     {47, '.'},     {48, 0xff09},  {49, ' '},
    {50, '`'},     {51, 0xff08},  {53, 0xff1b},  {96, 0xffc2},  {97, 0xffc3},  {98, 0xffc4},  {99, 0xffc0},
    {100, 0xffc5}, {101, 0xffc6}, {103, 0xffc8}, {109, 0xffc7}, {111, 0xffc9}, {118, 0xffc1}, {120, 0xffbf},
    {122, 0xffbe}, {123, 0xff51}, {124, 0xff53}, {125, 0xff54}, {126, 0xff52}, {115, 0xff50}, {119, 0xff57},
}};

constexpr std::array<std::pair<std::uint32_t, std::uint16_t>, 4> modifierTable{{
    {LuneGlobalShortcut::controlKey, X11KeyGrab::controlMask},
    {LuneGlobalShortcut::optionKey, X11KeyGrab::mod1Mask},
    {LuneGlobalShortcut::shiftKey, X11KeyGrab::shiftMask},
    {LuneGlobalShortcut::commandKey, X11KeyGrab::mod4Mask},
}};

QString takenText()
{
    return LuneL(u"该快捷键不可用或已被占用，请换一个组合。"_s);
}

const QString shortcutId = u"toggle-top-panel"_s;

} // namespace

std::unique_ptr<GlobalShortcutsPortal> LuneGlobalShortcut::sessionPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!GlobalShortcutsPortal::waylandSession(QProcessEnvironment::systemEnvironment()) ||
        !bus.isConnected())
        return nullptr;
    return std::make_unique<GlobalShortcutsPortal>(bus);
}

LuneGlobalShortcut::LuneGlobalShortcut(LuneAppSettings& settings,
                                       std::unique_ptr<GlobalShortcutsPortal> portal, DisplaySource display)
    : m_settings(settings), m_display(std::move(display)), m_portal(std::move(portal))
{
    if (!m_portal)
        return;
    m_portalConnections << QObject::connect(m_portal.get(), &GlobalShortcutsPortal::bound, m_portal.get(),
                                            [this](const QString& trigger) { portalBound(trigger); });
    m_portalConnections << QObject::connect(
        m_portal.get(), &GlobalShortcutsPortal::failed, m_portal.get(),
        [this](GlobalShortcutsPortal::Failure failure) { portalFailed(failure); });
    m_portalConnections << QObject::connect(m_portal.get(), &GlobalShortcutsPortal::activated, m_portal.get(),
                                            [this] { activated(); });
    m_portalConnections << QObject::connect(
        m_portal.get(), &GlobalShortcutsPortal::triggerChanged, m_portal.get(),
        [this](const QString& trigger) {
            if (m_currentKey && m_currentModifiers)
                showBoundLabel({*m_currentKey, *m_currentModifiers}, trigger);
        });
}

LuneGlobalShortcut::~LuneGlobalShortcut()
{
    release();
}

std::optional<LuneGlobalShortcut::X11Combination> LuneGlobalShortcut::x11Combination(std::uint32_t key,
                                                                                     std::uint32_t modifiers)
{
    std::uint32_t known = 0;
    X11Combination combination{0, 0};
    for (const auto& [carbon, x11] : modifierTable) {
        known |= carbon;
        if (modifiers & carbon)
            combination.modifiers |= x11;
    }
    if (modifiers & ~known)
        return std::nullopt;
    for (const auto& [code, keysym] : keyTable) {
        if (code == key) {
            combination.keysym = keysym;
            return combination;
        }
    }
    return std::nullopt;
}

QString LuneGlobalShortcut::portalTrigger(std::uint32_t key, std::uint32_t modifiers)
{
    const std::optional<X11Combination> combination = x11Combination(key, modifiers);
    return combination ? GlobalShortcutsPortal::trigger(combination->keysym, combination->modifiers)
                       : QString();
}

std::optional<std::uint32_t> LuneGlobalShortcut::keyCode(std::uint32_t keysym)
{
    // Upper-case letters come from the same keys.
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    for (const auto& [code, symbol] : keyTable) {
        if (symbol == keysym)
            return code;
    }
    return std::nullopt;
}

void LuneGlobalShortcut::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    if (m_grab)
        m_grab->setPressed(m_action);
}

bool LuneGlobalShortcut::ensureGrab()
{
    if (m_grab)
        return true;
    const std::optional<X11Availability::Display> display = m_display ? m_display() : std::nullopt;
    if (!display) {
        m_settings.setShortcutError(LuneL(u"未检测到 X11，顶部面板和全局快捷键不可用。"_s));
        return false;
    }
    m_grab = std::make_unique<X11KeyGrab>(display->connection, display->root);
    m_grab->setPressed(m_action);
    QCoreApplication::instance()->installNativeEventFilter(m_grab.get());
    return true;
}

bool LuneGlobalShortcut::registerKey(std::uint32_t key, std::uint32_t modifiers)
{
    const Combination combination{key, modifiers};
    const bool current = m_currentKey == key && m_currentModifiers == modifiers;
    if (m_pending == combination || (current && !m_pending))
        return true;
    if (current && m_portal) {
        // Back to the bound one, as when the settings refused a new one: nothing to ask.
        m_portal->abandon();
        m_pending.reset();
        return true;
    }
    if (!m_portal)
        return grabKey(combination);
    const QString trigger = portalTrigger(key, modifiers);
    if (trigger.isEmpty()) {
        m_settings.setShortcutError(takenText());
        return false;
    }
    // The answer comes later, perhaps after the user confirmed it in the desktop's dialog.
    m_pending = combination;
    m_portal->bind(shortcutId, LuneL(u"展开 / 收起顶部面板"_s), trigger);
    return true;
}

bool LuneGlobalShortcut::grabKey(Combination wanted)
{
    if (!ensureGrab())
        return false;
    const std::optional<X11Combination> combination = x11Combination(wanted.key, wanted.modifiers);
    const X11KeyGrab::Result result =
        combination ? m_grab->grab(combination->keysym, combination->modifiers) : X11KeyGrab::Result::noKey;
    if (result == X11KeyGrab::Result::failed) {
        m_settings.setShortcutError(
            LuneL(u"无法注册全局快捷键（{0}）。"_s, QString::number(m_grab->errorCode())));
        // With no hot key yet, the grab's set-up goes and the next registration makes it again;
        // a registered one keeps working.
        if (!m_currentKey)
            dropGrab();
        return false;
    }
    if (result != X11KeyGrab::Result::grabbed) {
        m_settings.setShortcutError(takenText());
        return false;
    }
    m_currentKey = wanted.key;
    m_currentModifiers = wanted.modifiers;
    m_settings.setShortcutError(QString());
    // Grabbed only to learn that it is free; resume takes it for good.
    if (m_suspended)
        m_grab->release();
    return true;
}

void LuneGlobalShortcut::dropGrab()
{
    if (!m_grab)
        return;
    m_grab->release();
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(m_grab.get());
    m_grab.reset();
}

void LuneGlobalShortcut::suspend(std::function<void()> pressed)
{
    m_suspended = std::move(pressed);
    if (m_grab)
        m_grab->release();
}

void LuneGlobalShortcut::resume()
{
    if (!std::exchange(m_suspended, std::nullopt))
        return;
    if (m_grab && m_currentKey && m_currentModifiers)
        grabKey({*m_currentKey, *m_currentModifiers});
}

void LuneGlobalShortcut::activated()
{
    const std::function<void()> action = m_suspended.value_or(m_action);
    if (action)
        action();
}

void LuneGlobalShortcut::portalBound(const QString& triggerDescription)
{
    const std::optional<Combination> bound = std::exchange(m_pending, std::nullopt);
    if (!bound)
        return;
    m_currentKey = bound->key;
    m_currentModifiers = bound->modifiers;
    m_settings.setShortcutError(QString());
    showBoundLabel(*bound, triggerDescription);
}

// The label follows what the portal bound, while the settings still hold that combination.
void LuneGlobalShortcut::showBoundLabel(Combination combination, const QString& label)
{
    const LuneUIConfiguration saved = m_settings.value();
    if (saved.shortcutKey != combination.key || saved.shortcutModifiers != combination.modifiers) {
        m_boundLabel.reset();
        return;
    }
    if (label.isEmpty()) {
        m_boundLabel = saved.shortcutLabel;
        return;
    }
    m_boundLabel = label;
    if (saved.shortcutLabel != label)
        m_settings.update([&label](LuneUIConfiguration& value) { value.shortcutLabel = label; });
}

void LuneGlobalShortcut::portalFailed(GlobalShortcutsPortal::Failure failure)
{
    const std::optional<Combination> refused = std::exchange(m_pending, std::nullopt);
    if (failure == GlobalShortcutsPortal::Failure::unavailable && !m_portal->hasSession()) {
        // No portal answers: the key grab is the way, or the notice that there is none.
        dropPortal();
        if (refused)
            grabKey(*refused);
        return;
    }
    m_settings.setShortcutError(takenText());
    if (!refused || !m_currentKey || !m_currentModifiers)
        return;
    // The recorder saved the refused combination already: put back the one still bound.
    const LuneUIConfiguration saved = m_settings.value();
    if (saved.shortcutKey != refused->key || saved.shortcutModifiers != refused->modifiers)
        return;
    const Combination kept{*m_currentKey, *m_currentModifiers};
    const std::optional<QString> label = m_boundLabel;
    m_settings.update([&](LuneUIConfiguration& value) {
        value.shortcutKey = kept.key;
        value.shortcutModifiers = kept.modifiers;
        if (label)
            value.shortcutLabel = *label;
    });
}

void LuneGlobalShortcut::dropPortal()
{
    // It may be inside one of its own signals. Only our connections go: the bus watches its
    // destruction through one of its own.
    for (const QMetaObject::Connection& connection : std::as_const(m_portalConnections))
        QObject::disconnect(connection);
    m_portalConnections.clear();
    m_portal.release()->deleteLater();
}

void LuneGlobalShortcut::release()
{
    if (m_portal)
        m_portal->close();
    m_pending.reset();
    m_boundLabel.reset();
    m_suspended.reset();
    dropGrab();
    m_currentKey.reset();
    m_currentModifiers.reset();
}

} // namespace ferrolune

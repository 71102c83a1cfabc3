/*
 * Carries the usage page's display data to QML as three plain value types: the Codex line, an
 * account row and the empty state. They hold finished texts and flags, and no logic beyond
 * comparison. A field reaches QML only through its MEMBER property, so a new one needs both the
 * member and the Q_PROPERTY line.
 */
#pragma once

#include <QString>
#include <QtQmlIntegration>

namespace ferrolune {

// The Codex line above the account rows; an empty text is an element left out.
struct UsageCodexStatus
{
    // Q_GADGET ends in a private section, so the `public:` below must stay: without it the struct
    // is no aggregate and its fields are out of reach.
    Q_GADGET
    QML_VALUE_TYPE(usageCodexStatus)
    Q_PROPERTY(bool visible MEMBER visible)
    Q_PROPERTY(bool connected MEMBER connected)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString readText MEMBER readText)
    Q_PROPERTY(QString readToolTip MEMBER readToolTip)
    Q_PROPERTY(QString button MEMBER button)
    Q_PROPERTY(bool buttonEnabled MEMBER buttonEnabled)
    Q_PROPERTY(QString warning MEMBER warning)
    Q_PROPERTY(QString note MEMBER note)
    Q_PROPERTY(QString historyError MEMBER historyError)

public:
    // A default status is hidden, disconnected and without texts.
    bool visible = false;
    bool connected = false;
    QString status;
    QString readText;
    QString readToolTip;
    QString button;
    bool buttonEnabled = false;
    QString warning;
    QString note;
    QString historyError;
    // The defaulted comparison takes in each field, new ones too.
    friend bool operator==(const UsageCodexStatus&, const UsageCodexStatus&) = default;
};

// One account-quota connection row: its status and button, its error and its way back
// (`recovery` "kimiCodeLogin", "workBuddyCredits" or "").
struct UsageAccountConnection
{
    Q_GADGET
    QML_VALUE_TYPE(usageAccountConnection)
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString button MEMBER button)
    Q_PROPERTY(bool buttonEnabled MEMBER buttonEnabled)
    Q_PROPERTY(QString error MEMBER error)
    Q_PROPERTY(QString recovery MEMBER recovery)
    Q_PROPERTY(QString recoveryText MEMBER recoveryText)

public:
    QString provider;
    QString name;
    QString status;
    QString button;
    bool buttonEnabled = false;
    QString error;
    // One of the fixed keys named above; `recoveryText` is separate text.
    QString recovery;
    QString recoveryText;
    // Lists of rows compare through this, so one changed field in one row makes two lists differ.
    friend bool operator==(const UsageAccountConnection&, const UsageAccountConnection&) = default;
};

// What the page shows without any usage.
struct UsageEmptyState
{
    Q_GADGET
    QML_VALUE_TYPE(usageEmptyState)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(bool connectCodexVisible MEMBER connectCodexVisible)
    Q_PROPERTY(bool connectCodexEnabled MEMBER connectCodexEnabled)

public:
    QString icon;
    QString title;
    QString detail;
    bool connectCodexVisible = false;
    bool connectCodexEnabled = false;
    friend bool operator==(const UsageEmptyState&, const UsageEmptyState&) = default;
};

} // namespace ferrolune

#pragma once

#include "testsupport/TemporaryDirectory.h"

#include <QProcess>
#include <QRect>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace ferrolune::test {

// The real application on the X server of xvfb-run, with demo data (an empty home) and its
// own data directory; the test process watches the same screen.
class ApplicationUnderX : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts Ferrolune with the interface in `language` ("zh_CN", "en_US").
    QProcess& start(const QString& language);
    // The workbench window's id, once it is on the screen.
    QString workbenchWindow();
    // The visible windows of the application named Ferrolune with a frame at most `side`
    // pixels wide and high: its tray icon.
    QStringList smallWindows(int side);
    bool waitForExit(int timeoutMs = 10000);

    TemporaryDirectory temporary;
    std::unique_ptr<QProcess> application;
};

} // namespace ferrolune::test

#pragma once

#include "app/design/LuneAppSettings.h"
#include "app/harness/DeepSeekHarnessConnectionForm.h"
#include "app/harness/DeepSeekHarnessServiceController.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "tests/app/harness/model/RecordingVault.h"
#include "tests/app/harness/model/ScriptedHarnessClient.h"
#include "tests/testsupport/store/FakeStoreClock.h"
#include "tests/testsupport/store/StoreOverFakes.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace ferrolune::test {

using Failure = DeepSeekHarnessServiceErrorCase;

inline const QString launchURL = QStringLiteral(u"http://127.0.0.1:9/?token=t");

// The controller states the form is drawn from.
enum class State
{
    off,
    connected,
    remembered,
    rejected,
    busy,
    editing,
    restoreFailed,
    forgetFailed,
};

// A form over the workbench of a store that holds a real controller, driven by scripted
// clients and a vault in memory.
struct Form
{
    Form()
    {
        StoreOverFakes::ensureApplication();
        fakes.services().deepSeekHarnessServiceController =
            std::unique_ptr<DeepSeekHarnessServiceController>(&controller);
        workbench = std::make_unique<FerroluneWorkbenchStore>(fakes.build(), settings);
        form.setStore(workbench.get());
    }
    ~Form() { vault->setBlocked(false); }

    // Lets the keyring work queued by the controller finish.
    static void settle()
    {
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
            QTest::qWait(2);
        }
    }

    // Waits until the controller's keyring work has ended, then lets what it queued run.
    void settleController()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !controller.credentialBusy(); }, 30000));
        settle();
    }

    void reach(State state, bool saveFails = false)
    {
        vault->failSave = saveFails;
        if (state == State::off)
            return;
        if (state == State::restoreFailed) {
            restoreAllowed = true;
            vault->failLoad = true;
            controller.configure(true);
            settleController();
            return;
        }
        controller.configure(true);
        if (state == State::rejected)
            nextConnect = Failure::authenticationRequired;
        if (state == State::busy)
            vault->setBlocked(true);
        EXPECT_EQ(controller.connectLaunchURL(launchURL), true);
        if (state != State::busy)
            settleController();
        if (state == State::editing)
            form.updateAddress();
        if (state == State::forgetFailed) {
            vault->failClear = true;
            form.clearSavedConnection();
            settleController();
        }
        // What the controller did reaches the form now, not at the next turn.
        workbench->window().refresh();
    }

    FakeStoreClock clock;
    std::shared_ptr<RecordingVault> vault = std::make_shared<RecordingVault>();
    std::optional<Failure> nextConnect;
    bool restoreAllowed = false;
    // Owned by the store's services once it is built.
    DeepSeekHarnessServiceController& controller = *new DeepSeekHarnessServiceController{
        [this](const QString& url) -> std::shared_ptr<DeepSeekHarnessServiceClient> {
            if (!url.startsWith(QStringLiteral(u"http://127.0.0.1")))
                throw DeepSeekHarnessServiceError(Failure::invalidLaunchURL);
            auto client = std::make_shared<ScriptedHarnessClient>();
            if (nextConnect)
                client->connects.append(*std::exchange(nextConnect, std::nullopt));
            return client;
        },
        clock, vault, [this] { return restoreAllowed; }, [](bool) {}};
    QTemporaryDir directory;
    StoreOverFakes fakes{directory.path()};
    LuneAppSettings settings{nullptr};
    std::unique_ptr<FerroluneWorkbenchStore> workbench;
    DeepSeekHarnessConnectionForm form;
};

} // namespace ferrolune::test

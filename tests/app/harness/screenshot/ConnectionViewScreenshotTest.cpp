/*
 * Draws the connection view offscreen once in Chinese and once in English, each time over a form
 * brought to the connected state by a fixture. Each picture is saved as a PNG beside the test
 * binary for a person to look at, and the test itself makes only coarse checks on size, colour
 * count and difference between the languages.
 */
#include "app/harness/DeepSeekHarnessConnectionForm.h"
#include "tests/app/harness/model/ConnectionFormFixture.h"
#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/OffscreenScene.h"
#include "testsupport/BuildPaths.h"

#include <QDir>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Static QML plugins must be referenced from the executable, or the linker may drop them and the
// scene's Ferrolune imports would not resolve.
Q_IMPORT_QML_PLUGIN(Ferrolune_HarnessPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

const QByteArray scene = R"(
import QtQuick
import Ferrolune.Design
import Ferrolune.Harness

Rectangle {
    id: root
    required property var form
    color: LuneTheme.background
    DeepSeekHarnessServiceConnectionView {
        x: 20
        y: 20
        width: 480
        form: root.form
    }
}
)";

// A connected service whose launch URL could not be saved: status, remember button, error text.
QImage render(LuneLanguage language, const QString& name)
{
    SharedLanguage shared(language);
    ensureGuiApplication();
    test::Form fixture;
    fixture.reach(test::State::connected, true);
    DeepSeekHarnessConnectionForm& form = fixture.form;
    // The form travels as a QObject pointer because the scene takes it as a plain `var`. The width
    // of 520 is the view's 480 plus its 20 pixel offset on both sides.
    const QImage image =
        renderScene(scene, {{u"form"_s, QVariant::fromValue(static_cast<QObject*>(&form))}}, QSize(520, 560));
    const QString directory = QString::fromStdString(test::binaryDirectory()) + u"/screenshots"_s;
    QDir().mkpath(directory);
    image.save(directory + u"/harness-connection-"_s + name + u".png"_s);
    return image;
}

TEST(ConnectionViewScreenshotTest, rendersInBothLanguages)
{
    const QImage chinese = render(LuneLanguage::simplifiedChinese, u"zh"_s);
    const QImage english = render(LuneLanguage::english, u"en"_s);
    // A null image has size 0 x 0, so a failed render stops here before the colour checks.
    ASSERT_EQ(chinese.size(), QSize(520, 560));
    EXPECT_GT(distinctColours(chinese), 20);
    EXPECT_GT(distinctColours(english), 20);
    EXPECT_NE(chinese, english);
}

} // namespace

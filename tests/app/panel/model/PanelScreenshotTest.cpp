/*
 * Renders the resident strip and the preview offscreen, in Chinese and English and with demo and
 * live data, and saves each picture as a PNG. render sets the language, fills a fake store, hands
 * it to the QML scene and returns the image, which the test then checks for size, number of
 * colours and a difference between the languages. No stored reference is compared, so a mere
 * change of looks passes.
 */
#include "tests/core/model/SharedLanguage.h"
#include "tests/testsupport/panel/FakePanelStore.h"
#include "tests/testsupport/panel/OffscreenScene.h"
#include "testsupport/BuildPaths.h"

#include <QDir>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Links the statically built QML modules into the test program; without this the scene's import
// could not be resolved.
Q_IMPORT_QML_PLUGIN(Ferrolune_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

namespace panelScreenshotTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// The strip above the preview, on the desktop's dark backdrop.
const QByteArray scene = R"(
import QtQuick
import Ferrolune.Panel

Rectangle {
    id: root
    required property var store
    color: "#202124"

    Column {
        x: 20
        y: 0
        spacing: 24

        CompactPanelView {
            width: 680
            height: 40
            model: CompactPanelModel {
                store: root.store
                cameraWidth: 180
            }
        }
        CompactPanelView {
            width: 680
            height: 330
            model: CompactPanelModel {
                store: root.store
                cameraWidth: 180
                phase: LuneCompactPhase.Preview
            }
        }
    }
}
)";

QImage render(LuneLanguage language, bool demo)
{
    SharedLanguage shared(language);
    FakePanelStore store;
    store.setDemo(demo);
    // The scene gets a raw pointer to the local store, under the name of its required property, so
    // the store must outlive this call. The size holds the whole column: 20 + 680 = 700 wide and
    // 40 + 24 + 330 = 394 high.
    const QImage image = renderScene(
        scene, {{u"store"_s, QVariant::fromValue(static_cast<QObject*>(&store))}}, QSize(720, 420));
    const QString directory = QString::fromStdString(test::binaryDirectory()) + u"/screenshots"_s;
    QDir().mkpath(directory);
    // Language and data kind are both in the name, as in panel-zh-demo.png, so the four renders do
    // not overwrite one another.
    image.save(directory + u"/panel-"_s + (language == LuneLanguage::english ? u"en"_s : u"zh"_s) +
               (demo ? u"-demo"_s : u"-live"_s) + u".png"_s);
    return image;
}

TEST(PanelScreenshotTest, StripAndPreviewRenderInBothLanguages)
{
    for (const bool demo : {true, false}) {
        const QImage chinese = render(LuneLanguage::simplifiedChinese, demo);
        const QImage english = render(LuneLanguage::english, demo);
        ASSERT_EQ(chinese.size(), QSize(720, 420)) << demo;
        EXPECT_GT(distinctColours(chinese), 20) << "not blank, demo " << demo;
        EXPECT_GT(distinctColours(english), 20) << "not blank, demo " << demo;
        EXPECT_NE(chinese, english) << "demo " << demo;
    }
}

} // namespace

} // namespace panelScreenshotTest

/*
 * Looks up one label that Qt translates itself while the interface language is switched under a
 * live translations object, then once more after that object is destroyed. The selected language
 * is shared by the whole process, so the fixture notes it before the test body runs and puts it
 * back afterwards.
 */
#include "app/design/LuneQtTranslations.h"

#include "core/localization/LuneLocalization.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace ferrolune::test::luneQtTranslationsTest {
namespace {

using namespace Qt::StringLiterals;

// The fallback file dialog's label, as Qt's own catalogue renders it now.
QString lookIn()
{
    return QCoreApplication::translate("QFileDialog", "Look in:");
}

class LuneQtTranslationsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps references to argc and argv, so they are static; the application
        // itself lives until the process ends.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "design_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }

    void TearDown() override { LuneLocalization::shared().setSelection(startLanguage); }

    const LuneLanguage startLanguage = LuneLocalization::shared().selection();
};

// Qt's texts follow every switch of the interface language, one made on another thread too, and
// leave with the application's translations.
TEST_F(LuneQtTranslationsTest, QtTextsFollowTheLanguageSwitch)
{
    LuneLocalization& localization = LuneLocalization::shared();
    localization.setSelection(LuneLanguage::english);
    // Held in an optional so that the test can destroy it midway with reset().
    std::optional<LuneQtTranslations> translations(std::in_place, localization);
    EXPECT_EQ(lookIn(), u"Look in:"_s);

    localization.setSelection(LuneLanguage::simplifiedChinese);
    EXPECT_EQ(lookIn(), u"查找范围："_s);

    localization.setSelection(LuneLanguage::english);
    EXPECT_EQ(lookIn(), u"Look in:"_s);

    std::unique_ptr<QThread> worker(
        QThread::create([&localization] { localization.setSelection(LuneLanguage::simplifiedChinese); }));
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    // After a switch on another thread the text may change only once this thread handles events;
    // qWaitFor does that while it polls.
    EXPECT_TRUE(QTest::qWaitFor([] { return lookIn() == u"查找范围："_s; }, 10000)) << lookIn().toStdString();

    translations.reset();
    EXPECT_EQ(lookIn(), u"Look in:"_s);
}

} // namespace
} // namespace ferrolune::test::luneQtTranslationsTest

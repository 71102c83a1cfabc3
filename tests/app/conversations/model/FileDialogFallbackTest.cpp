// The file dialog that asks for a conversation file where no portal answers: where it opens,
// its colours under each appearance, and the file it hands back.
#include "app/conversations/FileDialogFallback.h"

#include "app/design/LuneAppearanceStore.h"
#include "app/design/LuneQtTranslations.h"
#include "core/localization/LuneLocalization.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/shell/ScreenshotHarness.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace ferrolune {
namespace {

using namespace Qt::StringLiterals;

// An appearance and a language to run under, with the darkness the dialog's palette must then
// show. The name goes into both the screenshot's file name and the test's name.
struct Look
{
    const char* name;
    LuneAppearance appearance;
    LuneLanguage language;
    bool dark;
};

class FileDialogFallbackTest : public ::testing::TestWithParam<Look>
{
protected:
    static void SetUpTestSuite()
    {
        if (QCoreApplication::instance())
            return;
        // The platform plugin is chosen while QApplication is constructed, so the variable has to
        // be set before that.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps using argc and argv for as long as it lives, so they are static. The
        // application is never deleted and serves the later tests too.
        static int argc = 1;
        static char name[] = "conversations_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }

    void SetUp() override
    {
        // Both selections belong to objects shared by the whole process. They are read before
        // being overwritten, so that TearDown can put them back.
        m_appearance = LuneAppearanceStore::shared().selection();
        m_language = LuneLocalization::shared().selection();
        LuneAppearanceStore::shared().setSelection(GetParam().appearance);
        LuneLocalization::shared().setSelection(GetParam().language);
        QDir().mkpath(folder);
        test::writeFile(file.toStdString(), "{}\n");
        translations.emplace(LuneLocalization::shared());
    }

    void TearDown() override
    {
        // Destroyed before the language goes back, so this object is no longer there when that
        // switch happens.
        translations.reset();
        LuneAppearanceStore::shared().setSelection(m_appearance);
        LuneLocalization::shared().setSelection(m_language);
    }

    static QFileDialog* openDialog()
    {
        // Takes the first visible file dialog. The visibility check passes over one that was
        // closed but still exists; with none open the result is null.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Qt's own label of the dialog, in the language of Qt's translations.
    static QString lookIn(const QFileDialog& dialog)
    {
        // Found by the object name the label has in Qt's own widget dialog. A dialog without it
        // gives an empty string, which fails the comparison instead of crashing.
        const auto* label = dialog.findChild<QLabel*>(u"lookInLabel"_s);
        return label ? label->text() : QString();
    }
    static QString lookInText(LuneLanguage language)
    {
        return language == LuneLanguage::english ? u"Look in:"_s : u"查找范围："_s;
    }

    static double lightness(const QColor& color) { return color.toHsl().lightnessF(); }

    test::TemporaryDirectory directory;
    // Members are initialised in the order declared: directory must come before folder, and folder
    // before file.
    QString folder = QString::fromStdString(directory.file("home/.claude/projects/app"));
    QString file = folder + u"/session one.jsonl"_s;
    LuneAppearance m_appearance = LuneAppearance::glass;
    LuneLanguage m_language = LuneLanguage::system;
    // As the application installs them.
    std::optional<LuneQtTranslations> translations;
};

TEST_P(FileDialogFallbackTest, OpensInTheFolderInTheAppearanceAndHandsBackTheFile)
{
    // No portal on an unconnected bus: the dialog asks.
    FileChooser chooser(fileDialogFallback(), QDBusConnection(u"no-portal"_s));
    // Attached before open(), so that a signal sent during that call would be counted too.
    QSignalSpy finished(&chooser, &FileChooser::finished);
    chooser.open(u"Choose a conversation file"_s, folder);
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), folder);
    EXPECT_EQ(lookIn(*dialog), lookInText(GetParam().language));
    const QPalette palette = dialog->palette();
    // HSL lightness runs from 0 to 1, and a window below 0.3 counts as dark. The next check wants
    // the text more than 0.5 away: 0.2 against 0.9 passes, 0.2 against 0.6 does not.
    EXPECT_EQ(lightness(palette.color(QPalette::Window)) < 0.3, GetParam().dark);
    EXPECT_GT(std::abs(lightness(palette.color(QPalette::Window)) - lightness(palette.color(QPalette::Text))),
              0.5);

    dialog->resize(760, 480);
    const QImage image = dialog->grab().toImage();
    test::ScreenshotHarness::save(image, u"conversation-file-dialog-"_s + QLatin1StringView(GetParam().name));
    EXPECT_FALSE(test::ScreenshotHarness::isFlat(image));

    dialog->selectFile(file);
    // QFileDialog keeps accept() protected; QDialog's is the Open button's.
    static_cast<QDialog*>(dialog)->accept();
    // An assertion rather than an expectation, because the lines below read the first signal and
    // there must be one.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<FileChooser::Outcome>(), FileChooser::Outcome::chosen);
    EXPECT_EQ(finished.at(0).at(1).toUrl(), QUrl::fromLocalFile(file));
}

// Qt's texts of an open dialog follow a switch of the interface language.
TEST_P(FileDialogFallbackTest, QtsOwnTextsFollowALanguageSwitchWhileOpen)
{
    FileChooser chooser(fileDialogFallback(), QDBusConnection(u"no-portal"_s));
    chooser.open(u"Choose a conversation file"_s, folder);
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    const LuneLanguage other = GetParam().language == LuneLanguage::english ? LuneLanguage::simplifiedChinese
                                                                            : LuneLanguage::english;
    // The resulting event is posted, not sent, so the label changes only once the event loop runs.
    // The wait below runs it for up to five seconds; comparing at once could still see the old
    // text.
    LuneLocalization::shared().setSelection(other);
    // The dialog retranslates on the language-change event that installing a catalogue posts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lookIn(*dialog) == lookInText(other); }, 5000))
        << lookIn(*dialog).toStdString();
    // Hides the dialog; openDialog skips hidden ones, so a later test cannot pick this one up.
    dialog->reject();
}

// GoogleTest names may not contain a hyphen, so the character at index 2 becomes an underscore:
// "zh-light" gives "zh_light". A new name needs its hyphen in that same place.
INSTANTIATE_TEST_SUITE_P(
    Looks, FileDialogFallbackTest,
    ::testing::Values(Look{"zh-light", LuneAppearance::codex, LuneLanguage::simplifiedChinese, false},
                      Look{"en-light", LuneAppearance::codex, LuneLanguage::english, false},
                      Look{"zh-dark", LuneAppearance::black, LuneLanguage::simplifiedChinese, true},
                      Look{"en-dark", LuneAppearance::black, LuneLanguage::english, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name).replace(2, 1, "_"); });

} // namespace
} // namespace ferrolune

/*
 * Checks the list of well-known agent folders: searching it, testing whether a route exists,
 * opening it and copying its path. The fixture points HOME at a temporary folder before it builds
 * the model, so routes resolve there and a test makes just the folders it needs. Searches are
 * compared by route number, while opening and copying are read back from the calls the fake store
 * recorded.
 */
#include "app/workbench/QuickRoutesModel.h"

#include "WorkbenchFixture.h"
#include "core/localization/LuneLocalization.h"
#include "testsupport/TemporaryDirectory.h"

#include <QDir>
#include <QFile>

namespace ferrolune::test::quickRoutesModelTest {
namespace {

using namespace Qt::StringLiterals;

// Each test gets a home folder of its own.
class QuickRoutesModelTest : public WorkbenchTest
{
protected:
    void SetUp() override
    {
        // HOME must be replaced before the model is built and given its store, or routes could
        // resolve in the real home folder.
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(m_home.path()));
        model = std::make_unique<QuickRoutesModel>();
        model->setStore(store.get());
    }
    void TearDown() override
    {
        // The model goes first, so it never sees the restored HOME.
        model.reset();
        qputenv("HOME", m_oldHome);
    }
    QString home() const { return QString::fromStdString(m_home.path()); }
    // Turns the shown rows into 1-based positions in allRoutes() by matching relative paths, so a
    // row showing the first route gives 1. The numbers come in row order, so comparing them checks
    // the order too.
    QList<int> listed() const
    {
        const auto all = QuickRoutesModel::allRoutes();
        QList<int> numbers;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString path =
                model->data(model->index(row), QuickRoutesModel::RelativePathRole).toString();
            for (int route = 0; route < all.size(); ++route) {
                if (all.at(route).relativePath == path)
                    numbers.append(route + 1);
            }
        }
        return numbers;
    }
    bool exists(int row) const
    {
        return model->data(model->index(row), QuickRoutesModel::ExistsRole).toBool();
    }

    std::unique_ptr<QuickRoutesModel> model;

private:
    TemporaryDirectory m_home;
    QByteArray m_oldHome;
};

TEST_F(QuickRoutesModelTest, QueryMatchesAgentNameAndPath)
{
    EXPECT_EQ(model->rowCount(), 13);
    // Matching ignores case, as CODEX finds the .codex routes, and it covers names as well as
    // paths: 设置 finds 9 and 12 by name.
    const std::pair<QString, QList<int>> cases[] = {
        {u"claude"_s, {5, 6, 7, 8, 9, 10}},
        {u"skills"_s, {1, 5}},
        {u"CODEX"_s, {1, 2, 3, 4}},
        {u"设置"_s, {9, 12}},
    };
    for (const auto& [query, routes] : cases) {
        model->setQuery(query);
        EXPECT_EQ(listed(), routes) << query.toStdString();
    }
}

TEST_F(QuickRoutesModelTest, EnglishNamesAreSearchedAsShown)
{
    LuneLocalization::shared().setSelection(LuneLanguage::english);
    model->setQuery(u"Settings"_s);
    const QList<int> english = listed();
    model->setQuery(u"设置"_s);
    const QList<int> chinese = listed();
    // The language is shared by the whole process, so both results are taken first and it is put
    // back before they are checked.
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
    EXPECT_EQ(english, (QList<int>{9, 12}));
    EXPECT_TRUE(chinese.isEmpty());
}

TEST_F(QuickRoutesModelTest, LinkedRouteExistsWhileItsTargetDoes)
{
    QDir(home()).mkpath(u"elsewhere"_s);
    QDir(home()).mkpath(u".claude"_s);
    ASSERT_TRUE(QFile::link(home() + u"/elsewhere"_s, home() + u"/.claude/skills"_s));
    model->setQuery(u".claude/skills"_s);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_TRUE(exists(0));
    // The link itself stays in place; only its target goes, and checkAgain() must then report the
    // route as missing.
    QDir(home() + u"/elsewhere"_s).removeRecursively();
    model->checkAgain();
    EXPECT_FALSE(exists(0));
}

// A refusal, the page's own or the opener's, is said on the row pressed and on no other.
TEST_F(QuickRoutesModelTest, ARefusalShowsOnTheRowPressed)
{
    model->setQuery(u".codex/skills"_s);
    ASSERT_EQ(model->rowCount(), 1);
    const auto refusal = [&] {
        return model->data(model->index(0), QuickRoutesModel::RefusalRole).toString();
    };
    model->open(u".codex/skills"_s);
    EXPECT_EQ(refusal(), u"目录暂不可用，请重新检查。"_s);
    // A missing folder is refused by the model itself, so the store is never asked.
    EXPECT_TRUE(store->calls.isEmpty());

    QDir(home()).mkpath(u".codex/skills"_s);
    model->open(u".codex/skills"_s);
    EXPECT_TRUE(refusal().isEmpty());
    EXPECT_EQ(store->calls, (QList<WorkbenchCall>{{WorkbenchIntent::openUrl,
                                                   {QUrl::fromLocalFile(home() + u"/.codex/skills"_s)}}}));

    // The folder is there, but nothing could open it: the row says so.
    store->openerRefusal = u"没有可以打开它的程序。请安装 xdg-utils（提供 xdg-open）后重试。"_s;
    model->open(u".codex/skills"_s);
    EXPECT_EQ(refusal(), *store->openerRefusal);
    // Pressing another route moves the refusal away from this row, although openerRefusal is still
    // set.
    model->open(u".codex/plugins"_s);
    EXPECT_TRUE(refusal().isEmpty());
}

TEST_F(QuickRoutesModelTest, CopyGivesTheFullPathOfEvenAMissingRoute)
{
    model->copy(u".codex/config.toml"_s);
    EXPECT_EQ(store->calls,
              (QList<WorkbenchCall>{{WorkbenchIntent::copyText, {home() + u"/.codex/config.toml"_s}}}));
}

TEST_F(QuickRoutesModelTest, AtMostOneTestPerRoutePerRedraw)
{
    int tests = 0;
    model->setExistenceTest([&tests](const QString&) {
        ++tests;
        return true;
    });
    // Counting restarts here, so tests run while the function was being installed are left out.
    tests = 0;
    model->checkAgain();
    EXPECT_EQ(tests, 13);
    for (int row = 0; row < model->rowCount(); ++row)
        exists(row);
    // Reading the rows adds nothing to the 13 tests of checkAgain(), so ExistsRole answers from
    // kept results.
    EXPECT_EQ(tests, 13);
}

} // namespace
} // namespace ferrolune::test::quickRoutesModelTest

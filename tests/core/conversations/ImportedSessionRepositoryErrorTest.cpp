#include "core/conversations/ImportedSessionRepositoryError.h"

#include "core/localization/LuneEnglishCatalog.h"

#include <gtest/gtest.h>

namespace ferrolune::importedSessionRepositoryErrorTest {
namespace {

using namespace Qt::StringLiterals;
using Case = ImportedSessionRepositoryError::Case;

// A save that brings no batch (the demo switch) says nothing of one, in either language, and says
// that the file on disk was left as it was.
TEST(ImportedSessionRepositoryErrorMessages, ASaveWithoutABatchNeverSpeaksOfOne)
{
    for (const Case reason : allCases<Case>()) {
        SCOPED_TRACE(rawValue(reason));
        const QString chinese = ImportedSessionRepositoryError(reason).changedFileMessage();
        const QString english = LuneEnglishCatalog::values().value(chinese);
        ASSERT_FALSE(english.isEmpty()) << chinese.toStdString();
        EXPECT_FALSE(chinese.contains(u"本批"_s)) << chinese.toStdString();
        EXPECT_FALSE(english.contains(u"batch"_s, Qt::CaseInsensitive)) << english.toStdString();
        EXPECT_TRUE(chinese.contains(u"原文件"_s)) << chinese.toStdString();
        EXPECT_TRUE(english.contains(u"original file"_s, Qt::CaseInsensitive)) << english.toStdString();
    }
}

} // namespace
} // namespace ferrolune::importedSessionRepositoryErrorTest

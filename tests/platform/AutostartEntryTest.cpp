#include "platform/AutostartEntry.h"

#include "testsupport/StoredText.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/Unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace autostartEntryTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Status = AutostartEntry::Status;

namespace {

// A program with a space, a percent sign and a quote in its path.
struct AutostartFixture : testing::Test
{
    AutostartFixture()
    {
        std::filesystem::create_directories(directory.file("bin/my apps"));
        writeFile(program, "#!/bin/sh\n");
        ::chmod(program.c_str(), 0755);
        std::filesystem::create_directories(directory.file("etc"));
    }

    AutostartEntry entry(std::optional<QString> dataDirectory = std::nullopt) const
    {
        return {qs(directory.file("config")), {qs(directory.file("etc"))}, {qs(program), dataDirectory}};
    }

    std::string userEntry() const { return directory.file("config/autostart/ferrolune.desktop"); }

    TemporaryDirectory directory;
    std::string program = directory.file("bin/my apps/ferro \"lune\" 100%");
};

// The Exec line of what register writes, read back by the Desktop Entry rules.
QStringList writtenArguments(const std::string& path)
{
    QFile file(qs(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            return AutostartEntry::execArguments(QString::fromUtf8(line.mid(5))).value_or(QStringList{});
    }
    return {};
}

TEST_F(AutostartFixture, OnWritesAnEntryThatStartsThisProgramAndOffDeletesIt)
{
    EXPECT_EQ(entry().status(), Status::notRegistered);
    entry().registerEntry();
    EXPECT_EQ(entry().status(), Status::enabled);
    EXPECT_EQ(writtenArguments(userEntry()), QStringList{qs(program)});
    // Only the entry is left: no temporary beside it.
    EXPECT_EQ(directoryEntries(directory.file("config/autostart")),
              std::vector<std::string>{"ferrolune.desktop"});

    entry().unregisterEntry();
    EXPECT_FALSE(QFileInfo::exists(qs(userEntry())));
    EXPECT_EQ(entry().status(), Status::notRegistered);
}

TEST_F(AutostartFixture, ADataDirectoryFromTheEnvironmentIsPassedOn)
{
    const auto withData = entry(u"/data/my 50% \\dir"_s);
    withData.registerEntry();
    EXPECT_EQ(writtenArguments(userEntry()),
              (QStringList{u"env"_s, u"FerroluneDataDirectory=/data/my 50% \\dir"_s, qs(program)}));
    EXPECT_EQ(withData.status(), Status::enabled);
    // Another data directory is another entry.
    EXPECT_EQ(entry().status(), Status::notRegistered);
}

TEST_F(AutostartFixture, StatusOfEntriesFoundOnDisk)
{
    const std::string ours = "[Desktop Entry]\nType=Application\nExec=" +
                             AutostartEntry::execLine({qs(program), std::nullopt}).toStdString() + "\n";
    struct Case
    {
        const char* name;
        std::string contents;
        Status expected;
    };
    const std::vector<Case> cases{
        {"ours", ours, Status::enabled},
        {"ours, hidden", ours + "Hidden=true\n", Status::notRegistered},
        {"another program", "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n",
         Status::notRegistered},
        {"not an entry", "Exec=/usr/bin/other\n", Status::notRegistered},
    };
    std::filesystem::create_directories(directory.file("config/autostart"));
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        writeFile(userEntry(), item.contents);
        EXPECT_EQ(entry().status(), item.expected);
    }
    // Our program moved away since the entry was written.
    writeFile(userEntry(), ours);
    std::filesystem::remove(program);
    EXPECT_EQ(entry().status(), Status::notFound);
}

TEST_F(AutostartFixture, OffHidesASystemEntryOfTheSameName)
{
    std::filesystem::create_directories(directory.file("etc/autostart"));
    const std::string system = directory.file("etc/autostart/ferrolune.desktop");
    writeFile(system, "[Desktop Entry]\nType=Application\nExec=" +
                          AutostartEntry::execLine({qs(program), std::nullopt}).toStdString() + "\n");
    EXPECT_EQ(entry().status(), Status::enabled);

    entry().unregisterEntry();
    EXPECT_NE(readFile(userEntry()).find("Hidden=true"), std::string::npos);
    EXPECT_EQ(entry().status(), Status::notRegistered);
    // The system's file is not ours to change.
    EXPECT_EQ(readFile(system).find("Hidden"), std::string::npos);
}

TEST_F(AutostartFixture, ALinkInTheEntrysPlaceIsLeftAlone)
{
    std::filesystem::create_directories(directory.file("config/autostart"));
    writeFile(directory.file("elsewhere.desktop"), "kept");
    std::filesystem::create_symlink(directory.file("elsewhere.desktop"), userEntry());

    EXPECT_THROW(entry().registerEntry(), AutostartEntry::Error);
    EXPECT_THROW(entry().unregisterEntry(), AutostartEntry::Error);
    EXPECT_TRUE(std::filesystem::is_symlink(userEntry()));
    EXPECT_EQ(readFile(directory.file("elsewhere.desktop")), "kept");
    EXPECT_EQ(entry().status(), Status::notRegistered);
}

TEST_F(AutostartFixture, AReadOnlyFolderFailsWithTheSystemsMessage)
{
    std::filesystem::create_directories(directory.file("config/autostart"));
    handToUnprivileged(directory.path());
    ::chmod(directory.file("config/autostart").c_str(), 0555);
    runUnprivileged([this] {
        try {
            entry().registerEntry();
            ADD_FAILURE() << "a read-only folder took the entry";
        } catch (const AutostartEntry::Error& error) {
            EXPECT_STREQ(error.what(), std::strerror(EACCES));
        }
        EXPECT_EQ(entry().status(), Status::notRegistered);
    });
    EXPECT_TRUE(directoryEntries(directory.file("config/autostart")).empty());
}

TEST(AutostartExecTest, ArgumentsReadBackAsWritten)
{
    const std::vector<QString> programs{u"/plain"_s,       u"/with space/a"_s,  u"/q\"uote"_s,
                                        u"/back\\slash"_s, u"/dollar$`tick`"_s, u"/100%"_s,
                                        u"/%%u"_s};
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        const QString line = AutostartEntry::execLine({program, std::nullopt});
        EXPECT_EQ(AutostartEntry::execArguments(line), QStringList{program});
        // A lone '%' would be a field code to the desktop.
        EXPECT_FALSE(QString(line).remove(u"%%"_s).contains(u'%'));
    }
    EXPECT_EQ(AutostartEntry::execArguments(u"\"unclosed"_s), std::nullopt);
    EXPECT_EQ(AutostartEntry::execArguments(u"a\\sb c"_s), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
}

} // namespace

} // namespace autostartEntryTest

#include "ReaderDifferential.h"

#include "SessionsTestSupport.h"
#include "core/sessions/common/LocalDirectoryError.h"

#include <QStringList>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ferrolune::test {

LocalSessionDirectoryReader::Environment SessionTreeGenerator::environment(const std::string&) const
{
    return {};
}

void SessionTreeGenerator::begin(const std::string&) {}

void rewriteKeepingTimes(const std::string& path, const std::string& bytes)
{
    struct stat before
    {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::pwrite(descriptor, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(descriptor, times), 0);
    ::close(descriptor);
}

namespace {

enum class Step
{
    add,
    append,
    rewriteInPlace,
    replaceByRename,
    remove,
    touch,
    link,
    count
};

// A snapshot, or the error of the read, as text that shows where two reads differ.
std::string outcome(const LocalSessionDirectoryReader& reader, const AgentProvider& provider)
{
    try {
        const LocalDirectorySnapshot snapshot = reader.read(provider, now);
        QStringList lines{QStringLiteral("skipped %1 empty %2 limited %3 retain %4")
                              .arg(snapshot.skippedFiles)
                              .arg(snapshot.emptyFiles)
                              .arg(snapshot.limited)
                              .arg(snapshot.retainMissingCachedSessionsOnPartialRead)};
        for (const AgentSession& session : snapshot.sessions)
            lines.append(QStringList{session.id, session.title, session.projectName,
                                     QString::number(session.updatedAt, 'f', 9),
                                     session.workspaceKey.value_or(QStringLiteral("-")),
                                     session.workspacePath.value_or(QStringLiteral("-")), session.summary}
                             .join(u'|'));
        return lines.join(u'\n').toStdString();
    } catch (const LocalDirectoryError& error) {
        return std::string("error ") + error.what();
    }
}

class Tree
{
public:
    Tree(SessionTreeGenerator& generator, const std::string& home, unsigned seed)
        : m_generator(generator), m_home(home), m_random(seed)
    {}

    std::string step()
    {
        const auto kind = static_cast<Step>(pick(static_cast<int>(Step::count)));
        if (m_files.empty() || kind == Step::add)
            return add();
        const std::string relative =
            m_files.at(static_cast<std::size_t>(pick(static_cast<int>(m_files.size()))));
        const std::string path = m_home + "/" + relative;
        switch (kind) {
        case Step::append: {
            std::FILE* file = std::fopen(path.c_str(), "ab");
            if (file) {
                const std::string more = m_generator.appendix(m_random, relative);
                std::fwrite(more.data(), 1, more.size(), file);
                std::fclose(file);
            }
            return "append " + relative;
        }
        case Step::rewriteInPlace:
            rewriteInPlace(relative, path);
            return "rewrite " + relative;
        case Step::replaceByRename: {
            const std::string temporary = path + ".new";
            writeFile(temporary, m_generator.content(m_random, relative));
            std::filesystem::rename(temporary, path);
            return "replace " + relative;
        }
        case Step::remove:
            std::filesystem::remove(path);
            m_files.erase(std::find(m_files.begin(), m_files.end(), relative));
            return "remove " + relative;
        case Step::touch: {
            // Around now: some within the tolerance for the future, some beyond it.
            const double when = nowUnix - 600 + pick(1000);
            setModified(path, when);
            return "touch " + relative;
        }
        case Step::link: {
            const std::string target = m_generator.newFile(m_random);
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(m_home + "/" + target).parent_path(),
                                                ignored);
            std::filesystem::create_symlink(path, m_home + "/" + target, ignored);
            return "link " + target;
        }
        case Step::add:
        case Step::count:
            break;
        }
        return add();
    }

private:
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(m_random); }

    std::string add()
    {
        const std::string relative = m_generator.newFile(m_random);
        const std::string path = m_home + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (std::filesystem::is_symlink(path))
            std::filesystem::remove(path);
        writeFile(path, m_generator.content(m_random, relative));
        setModified(path, nowUnix - 1 - pick(3600));
        if (std::find(m_files.begin(), m_files.end(), relative) == m_files.end())
            m_files.push_back(relative);
        return "add " + relative;
    }

    // New bytes of the same size, written over the old ones, with the old times put back: only
    // the status-change time tells.
    void rewriteInPlace(const std::string& relative, const std::string& path)
    {
        struct stat before
        {};
        if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode))
            return;
        std::string bytes = m_generator.content(m_random, relative);
        bytes.resize(static_cast<std::size_t>(before.st_size), '\n');
        rewriteKeepingTimes(path, bytes);
    }

    SessionTreeGenerator& m_generator;
    std::string m_home;
    std::mt19937 m_random;
    std::vector<std::string> m_files;
};

} // namespace

void runDifferential(SessionTreeGenerator& generator, unsigned seed, int steps, int sessionLimit)
{
    const TemporaryDirectory home;
    generator.begin(home.path());
    const auto environment = generator.environment(home.path());
    const LocalSessionDirectoryReader kept(qs(home.path()), environment, sessionLimit);
    Tree tree(generator, home.path(), seed);
    for (int index = 0; index < steps; ++index) {
        const std::string change = tree.step();
        const LocalSessionDirectoryReader fresh(qs(home.path()), environment, sessionLimit);
        const std::string expected = outcome(fresh, generator.provider());
        ASSERT_EQ(outcome(kept, generator.provider()), expected)
            << "seed " << seed << ", step " << index << ": " << change;
    }
}

} // namespace ferrolune::test

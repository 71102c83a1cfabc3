// Linked into every test program: each process keeps Qt's settings in a directory of its own, so
// a test that changes a stored preference (the interface language, the appearance) cannot change
// it for the tests running beside it; and each starts in the interface's default language,
// Chinese, whatever language the shell that started it speaks.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

class PrivateConfigHome
{
public:
    PrivateConfigHome() : m_owner(getpid())
    {
        std::string path = (std::filesystem::temp_directory_path() / "ferrolune-test-config-XXXXXX").string();
        if (mkdtemp(path.data()) == nullptr)
            return;
        m_path = path;
        setenv("XDG_CONFIG_HOME", m_path.c_str(), 1);
    }

    ~PrivateConfigHome()
    {
        // A forked child that exits normally must not take its parent's directory with it.
        if (m_path.empty() || getpid() != m_owner)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    PrivateConfigHome(const PrivateConfigHome&) = delete;
    PrivateConfigHome& operator=(const PrivateConfigHome&) = delete;

private:
    pid_t m_owner;
    std::string m_path;
};

const PrivateConfigHome privateConfigHome;

// The first language the interface looks for; a test that needs another one selects it.
class DefaultInterfaceLanguage
{
public:
    DefaultInterfaceLanguage() { setenv("LANGUAGE", "zh_CN", 1); }
};

const DefaultInterfaceLanguage defaultInterfaceLanguage;

} // namespace

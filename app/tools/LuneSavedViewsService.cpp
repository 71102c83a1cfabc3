#include "app/tools/LuneSavedViewsService.h"

#include "core/localization/LuneL.h"
#include "core/storage/DurableArchiveWriter.h"
#include "core/tools/LuneLocalToolValidation.h"
#include "core/tools/LuneTerminalScript.h"
#include "core/tools/LuneToolUuidCoding.h"
#include "platform/LoginShell.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// A new folder of ours, or an existing real directory (never a link) when `mayExist`.
bool makePrivateDirectory(const QString& path, bool mayExist)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (::mkdir(bytes.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST || !mayExist)
        return false;
    struct stat status
    {};
    return ::lstat(bytes.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
}

} // namespace

LuneSavedViewsService::LuneSavedViewsService(const QString& dataDirectory, TerminalFinder findTerminal,
                                             QObject* parent)
    : QObject(parent), m_list(QDir(dataDirectory).filePath(u"saved-views.json"_s)),
      m_launchDirectory(QDir(dataDirectory).filePath(u"saved-view-launches"_s)),
      m_findTerminal(findTerminal ? std::move(findTerminal)
                                  : TerminalFinder([] { return TerminalLauncher::find(); }))
{
    reload();
}

LuneSavedViewsService::~LuneSavedViewsService() = default;

bool LuneSavedViewsService::terminalAvailable() const
{
    return m_findTerminal().has_value();
}

void LuneSavedViewsService::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    Q_EMIT changed();
}

void LuneSavedViewsService::reload()
{
    setError(m_list.reload());
}

bool LuneSavedViewsService::save(const LuneSavedView& view)
{
    std::optional<QString> failure =
        m_list.save(view, LuneL(u"请填写名称、1–6 个绝对工作目录与有效命令。"_s));
    const bool saved = !failure;
    setError(std::move(failure));
    return saved;
}

QCoro::Task<void> LuneSavedViewsService::open(LuneSavedView view)
{
    return openSteps(QPointer(this), std::move(view));
}

void LuneSavedViewsService::cancelPendingOpens()
{
    ++m_generation;
    m_status = LuneL(u"已取消后续打开。已经交给终端的窗口请在终端中关闭。"_s);
    m_statusIsCancellation = true;
    Q_EMIT changed();
}

void LuneSavedViewsService::dropCancellationNote()
{
    if (!m_statusIsCancellation)
        return;
    m_statusIsCancellation = false;
    m_status.reset();
    Q_EMIT changed();
}

void LuneSavedViewsService::finishOpening(std::optional<QString> error)
{
    if (error)
        m_error = std::move(error);
    m_opening = false;
    Q_EMIT changed();
}

std::optional<QString> LuneSavedViewsService::makeLaunchFolder()
{
    if (!makePrivateDirectory(m_launchDirectory, true))
        return std::nullopt;
    const QString folder = QDir(m_launchDirectory).filePath(luneToolUuidText(QUuid::createUuid()));
    if (!makePrivateDirectory(folder, false))
        return std::nullopt;
    return folder;
}

QCoro::Task<void> LuneSavedViewsService::openSteps(QPointer<LuneSavedViewsService> self, LuneSavedView view)
{
    if (!self->m_list.ready() || self->m_opening || view.deletedAt || !self->views().contains(view))
        co_return;
    const auto terminal = self->m_findTerminal();
    if (!terminal) {
        self->setError(LuneL(u"未找到终端。请安装一个终端，或用环境变量 TERMINAL 指定你的终端。"_s));
        co_return;
    }
    for (const LuneSavedPane& pane : view.panes) {
        if (!LuneLocalToolValidation::directoryExists(pane.directory)) {
            self->setError(LuneLocalToolError(LuneLocalToolError::Case::badDirectory).message());
            co_return;
        }
    }
    self->m_opening = true;
    self->m_error.reset();
    const qint64 generation = self->m_generation;
    Q_EMIT self->changed();
    const auto incomplete = [](qsizetype handedOver) {
        return LuneL(u"打开未完成：已交给终端 {0} 个目录。请检查终端后再重试，避免重复执行命令。"_s,
                     handedOver);
    };
    const std::optional<QString> folder = self->makeLaunchFolder();
    if (!folder) {
        self->finishOpening(incomplete(0));
        co_return;
    }
    const QString shell = LoginShell::path();
    const qsizetype count = view.panes.size();
    for (qsizetype index = 0; index < count; ++index) {
        if (self->m_generation != generation) {
            self->finishOpening(std::nullopt);
            co_return;
        }
        const QString script = QDir(*folder).filePath(u"window-%1.command"_s.arg(index + 1));
        try {
            const QString text = LuneTerminalScript::make(view.panes.at(index), shell, view.name);
            DurableArchiveWriter::write(text.toUtf8(), script);
            if (!QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                throw LuneLocalToolError(LuneLocalToolError::Case::launchFailed);
        } catch (const std::exception&) {
            self->finishOpening(incomplete(index));
            co_return;
        }
        const bool handedOver = co_await TerminalLauncher::launch(*terminal, script);
        if (!self)
            co_return;
        if (!handedOver) {
            self->finishOpening(incomplete(index));
            co_return;
        }
        self->m_statusIsCancellation = false;
        self->m_status =
            LuneL(u"已将 {0}/{1} 个目录交给终端；实际窗口和命令结果请在终端中查看。"_s, index + 1, count);
        Q_EMIT self->changed();
    }
    self->finishOpening(std::nullopt);
}

} // namespace ferrolune

#include "core/sessions/common/LocalDirectoryError.h"

#include "core/json/JsonDecodeError.h"
#include "core/localization/LuneL.h"

#include <cerrno>
#include <system_error>

using namespace Qt::StringLiterals;

namespace ferrolune {

QString LocalDirectoryError::message() const
{
    switch (reason()) {
    case Case::missingData:
        return LuneL(u"尚未找到本地会话。请先在这个 Agent 中开始一次对话，再点刷新。"_s);
    case Case::accessDenied:
        return LuneL(u"会话目录暂时无法读取。请确认当前系统用户可以访问，再点刷新。"_s);
    case Case::unsupportedFormat:
        return LuneL(u"这个版本的数据格式暂不兼容。已有记录已保留，可复制连接检查结果反馈。"_s);
    case Case::invalidSessionMetadata:
        return LuneL(
            u"已找到会话库，但记录字段暂时无法读取。请确认系统时间正确，并复制连接检查结果反馈；已有记录保留。"_s);
    case Case::unsafePath:
        return LuneL(u"会话目录包含无法安全读取的链接，已停止读取并保留已有记录。"_s);
    case Case::invalidArchive:
        return LuneL(u"连接记录无法读取，原文件已保留。"_s);
    case Case::readFailed:
        return LuneL(u"会话目录读取失败，原因暂时无法确定。已有记录已保留，请稍后重试或复制连接检查。"_s);
    case Case::unsupportedDatabaseLocation:
        return LuneL(
            u"OpenCode 数据库位置不受支持。请使用本地文件的绝对路径，或数据目录内不含 . 和 .. 的相对路径；内存库无法读取。已有记录已保留。"_s);
    }
    return {};
}

LocalDirectoryError::Case LocalDirectoryError::classify(const std::exception_ptr& error)
{
    if (!error)
        return Case::readFailed;
    try {
        std::rethrow_exception(error);
    } catch (const LocalDirectoryError& known) {
        return known.reason();
    } catch (const JsonDecodeError&) {
        return Case::invalidSessionMetadata;
    } catch (const std::system_error& system) {
        if (system.code().category() == std::generic_category() ||
            system.code().category() == std::system_category())
            return classifyErrno(system.code().value());
        return Case::readFailed;
    } catch (...) {
        return Case::readFailed;
    }
}

LocalDirectoryError::Case LocalDirectoryError::fromErrno(int number) noexcept
{
    switch (number) {
    case EPERM:
    case EACCES:
        return Case::accessDenied;
    case ELOOP:
        return Case::unsafePath;
    default:
        return Case::readFailed;
    }
}

LocalDirectoryError::Case LocalDirectoryError::classifyErrno(int number) noexcept
{
    return number == EPERM || number == EACCES ? Case::accessDenied : Case::readFailed;
}

} // namespace ferrolune

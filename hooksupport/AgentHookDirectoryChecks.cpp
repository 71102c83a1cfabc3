// The tests every path of the hook data root must pass before it is used.
#include "hooksupport/AgentHookDirectory.h"
#include "hooksupport/AgentHookFailure.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace ferrolune {

namespace {

using Case = AgentHookFailure::Case;

// No entry present means no extended list; anything we cannot tell counts as one.
bool hasNoExtendedList(int descriptor, const char* attribute)
{
    if (::fgetxattr(descriptor, attribute, nullptr, 0) >= 0)
        return false;
    return errno == ENODATA || errno == ENOTSUP;
}

} // namespace

bool AgentHookDirectory::component(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

void AgentHookDirectory::requireComponent(std::string_view name)
{
    if (!component(name))
        throw AgentHookFailure(Case::unsafePath);
}

// POSIX access-control lists only ever grant, so any list beyond the mode bits is refused.
bool AgentHookDirectory::restrictedACL(int descriptor, bool directory)
{
    if (!hasNoExtendedList(descriptor, "system.posix_acl_access"))
        return false;
    return !directory || hasNoExtendedList(descriptor, "system.posix_acl_default");
}

void AgentHookDirectory::verifyAncestor(int descriptor)
{
    struct stat status
    {};
    if (::fstat(descriptor, &status) != 0 || !S_ISDIR(status.st_mode))
        throw AgentHookFailure(Case::unsafePath);
    if (status.st_uid != 0 && status.st_uid != ::getuid())
        throw AgentHookFailure(Case::unsafePath);
    if (!restrictedACL(descriptor, true))
        throw AgentHookFailure(Case::unsafePath);
    const bool sharedButSticky = status.st_uid == 0 && (status.st_mode & S_ISVTX) != 0;
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sharedButSticky)
        throw AgentHookFailure(Case::unsafePath);
}

struct stat AgentHookDirectory::verifyPrivate(int descriptor, bool directory)
{
    struct stat status
    {};
    if (::fstat(descriptor, &status) != 0 || status.st_uid != ::getuid())
        throw AgentHookFailure(Case::unsafePath);
    if (directory ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode))
        throw AgentHookFailure(Case::unsafePath);
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw AgentHookFailure(Case::unsafePath);
    if (!directory && status.st_nlink != 1)
        throw AgentHookFailure(Case::unsafePath);
    if (!restrictedACL(descriptor, directory))
        throw AgentHookFailure(Case::unsafePath);
    return status;
}

} // namespace ferrolune

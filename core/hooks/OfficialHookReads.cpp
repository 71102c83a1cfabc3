/*
 * Works out where agent configuration and hook data live, checks those paths, and reads each
 * provider's registration and queued events into one Batch. Context::resolve builds the paths that
 * the other functions take as given, and Context::editor turns them into the object that reads
 * registrations. readBatch receives the previous workers, registrations and boundaries by value,
 * updates them and hands them back, so it shares no state with its caller beyond the optional
 * memo. Errors become fixed texts through safeMessage, which leaves the exception's own wording
 * out.
 */
#include "core/hooks/OfficialHookReads.h"

#include "core/hooks/AgentConfigError.h"
#include "core/hooks/AgentHookInstallError.h"
#include "core/model/AgentCatalog.h"
#include "hooksupport/AgentHookDirectory.h"
#include "hooksupport/AgentHookEventQueue.h"
#include "hooksupport/AgentHookFailure.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace ferrolune {

namespace {

using Case = AgentConfigErrorCase;
using InstallCase = AgentHookInstallErrorCase;

// O_NOFOLLOW covers just the last piece of a path, so privateRootExists opens one piece at a time
// to refuse a symbolic link at any level.
constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The fallback for exception types without a table of their own and for enum values outside the
// switches.
const char* const otherFailure = "官方事件读取暂不可用，实时状态已清除，原配置仍保留。";

// The switch has no default, so a compiler can warn when a new case lacks a message; the return
// after it covers values outside the enum.
const char* configMessage(Case reason)
{
    switch (reason) {
    case Case::unsafePath:
        return "配置路径或权限未通过安全检查，请检查后重试。";
    case Case::invalidConfiguration:
        return "配置或接入记录无法验证，现有内容已保留。";
    case Case::unsupportedSchema:
        return "此配置格式暂不支持，现有内容已保留。";
    case Case::managedConfiguration:
        return "此 Agent 的配置由组织管理，暂不修改。";
    case Case::consentRequired:
        return "请先确认这份预览，并同意在本机保存私有备份。";
    case Case::changed:
        return "配置在预览后发生变化，请重新预览；现有内容已保留。";
    case Case::busy:
        return "另一个配置操作正在进行，请稍后重试。";
    case Case::unavailable:
        return "暂时无法访问官方接入配置，请稍后重试。";
    case Case::recoveryRequired:
        return "配置发生并发冲突，已保留恢复文件，请检查后重新预览。";
    case Case::ioFailure:
        return "读写本机文件失败，磁盘可能已满或出错；现有内容已保留。";
    }
    return otherFailure;
}

// Several causes share a text where the user's next step is the same, as with the three signature
// and identity cases.
const char* installMessage(InstallCase reason)
{
    switch (reason) {
    case InstallCase::unsafePath:
        return "事件助手路径或权限未通过安全检查，请检查后重试。";
    case InstallCase::untrustedSignature:
    case InstallCase::wrongIdentity:
    case InstallCase::invalidProfile:
        return "应用或事件助手的签名未通过检查，请使用受信任的 Ferrolune 安装包。";
    case InstallCase::conflict:
        return "事件助手在预览后发生变化，请重新预览；现有文件已保留。";
    case InstallCase::recoveryRequired:
        return "事件助手发生并发冲突，已保留恢复文件，请检查后重新预览。";
    case InstallCase::busy:
        return "事件助手正在更新，请稍后重试。";
    case InstallCase::io:
    case InstallCase::oversized:
        return "暂时无法安装事件助手，现有配置已保留。";
    }
    return otherFailure;
}

// Keeps just the three fields the controller compares and stores from the larger state record.
OfficialHookReads::Registration registrationOf(const AgentConfigRegistrationState& state)
{
    return {state.isEnabled, state.isQuotaEnabled, state.generation};
}

// An agent directory: the home's default unless the variable names an absolute path inside it.
std::string agentDirectory(const std::map<std::string, std::string>& environment, const std::string& variable,
                           const std::string& home, const std::string& unresolvedHome,
                           const std::string& fallback)
{
    const auto found = environment.find(variable);
    // A variable set to an empty string counts as not set.
    if (found == environment.end() || found->second.empty())
        return home + "/" + fallback;
    if (!found->second.starts_with('/'))
        throw AgentConfigError(Case::unsafePath);
    // Rewrites the prefix when the variable uses the home's other spelling: with home /data/u and
    // unresolved home /home/u, /home/u/.x becomes /data/u/.x. The caller's test against home would
    // refuse it otherwise.
    if (!unresolvedHome.empty() && unresolvedHome != home &&
        OfficialHookReads::isInside(found->second, unresolvedHome))
        return home + found->second.substr(unresolvedHome.size());
    return found->second;
}

} // namespace

// Builds a new object on each call from the stored paths, with the relay tool at a fixed place
// below root.
AgentConfigIntegration OfficialHookReads::Context::editor() const
{
    return AgentConfigIntegration(home, root, root + "/bin/ferrolune-hook", directories);
}

// Fills the fields in order, since root and the agent directories are derived from home. An
// exception leaves the caller without a partly filled Context.
OfficialHookReads::Context OfficialHookReads::Context::resolve(
    const std::string& app, const std::string& dataDirectory, const std::string& home, bool qa,
    const std::map<std::string, std::string>& environment, const std::string& unresolvedHome)
{
    Context context;
    context.app = app;
    context.qa = qa;
    // The test home holds the hook data root too, so every path stays inside the home it checks.
    context.home = qa ? dataDirectory + "/hook-test-home" : home;
    context.root = qa ? context.home + "/official-hooks" : dataDirectory + "/official-hooks";
    // Must come before the isInside tests, which compare spelling alone.
    validateSpelling(context.home);
    // Overrides name the user's own agents; a test home never reaches outside itself.
    const std::map<std::string, std::string> none;
    const auto& overrides = qa ? none : environment;
    const auto directory = [&](const std::string& variable, const std::string& fallback) {
        std::string path = variable.empty()
                               ? context.home + "/" + fallback
                               : agentDirectory(overrides, variable, context.home, unresolvedHome, fallback);
        // Checked before isInside because /home/u/../x begins with /home/u/ and would pass as
        // inside /home/u.
        validateSpelling(path);
        if (!isInside(path, context.home))
            throw AgentConfigError(Case::unsafePath);
        return path;
    };
    for (const AgentHookProvider provider : allCases<AgentHookProvider>()) {
        // A provider without a directory variable uses its default directory below home and cannot
        // be overridden.
        const AgentHookSupport& support = AgentCatalog::hooked(provider).hookSupport;
        context.directories[provider] = directory(support.directoryVariable, support.directory);
    }
    validateSpelling(context.root);
    return context;
}

// The separator test keeps /home/user2 from counting as inside /home/user. The length test runs
// first, which makes the index valid and also refuses the directory itself with a bare trailing
// slash.
bool OfficialHookReads::isInside(const std::string& path, const std::string& directory)
{
    return path.size() > directory.size() + 1 && path.starts_with(directory) && path[directory.size()] == '/';
}

void OfficialHookReads::validateSpelling(const std::string& path)
{
    if (path.size() < 2 || path.front() != '/' || path.find('\0') != std::string::npos)
        throw AgentConfigError(Case::unsafePath);
    std::size_t start = 1;
    // The loop also runs when start equals the size, which is how a trailing slash is caught:
    // "/a/" ends with an empty piece, while "/a" leaves the loop after one round.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view piece(path.data() + start, end - start);
        if (piece.empty() || piece == "." || piece == "..")
            throw AgentConfigError(Case::unsafePath);
        start = end + 1;
    }
}

// Walks from "/" and opens each piece relative to the directory before it, so the check follows
// the directories really opened. A missing piece gives false; any other failure to open one, such
// as a link or a plain file, throws unsafePath.
bool OfficialHookReads::privateRootExists(const std::string& path)
{
    validateSpelling(path);
    FileDescriptor current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid())
        throw AgentConfigError(Case::unavailable);
    std::size_t start = 1;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string piece = path.substr(start, end - start);
        FileDescriptor next(::openat(current.get(), piece.c_str(), directoryFlags));
        if (!next.valid()) {
            if (errno == ENOENT)
                return false;
            throw AgentConfigError(Case::unsafePath);
        }
        // The parent stays open until its child has been opened relative to it.
        current = std::move(next);
        start = end + 1;
    }
    // Built for what its constructor does; the object is discarded, and anything it throws goes to
    // the caller.
    AgentHookDirectory verified(path, false);
    return true;
}

void OfficialHookReads::rejectManaged(const Context& context, AgentHookProvider provider,
                                      const std::map<std::string, std::string>& environment)
{
    const AgentHookSupport& support = AgentCatalog::hooked(provider).hookSupport;
    // QA builds ignore the variable, and one set to an empty string does not count as managed.
    if (!support.managedVariable.empty()) {
        const auto variable = environment.find(support.managedVariable);
        if (!context.qa && variable != environment.end() && !variable->second.empty())
            throw AgentConfigError(Case::managedConfiguration);
    }
    for (const std::string& path : support.managedFiles) {
        // The listed paths are joined below "/" normally and below the test home in QA builds.
        const std::string full = (context.qa ? context.home : std::string()) + "/" + path;
        struct stat status
        {};
        // lstat does not follow links, so a dangling link counts as present. Only ENOENT lets the
        // provider through: a file that cannot be examined, for instance for lack of permission,
        // is treated as managed.
        if (::lstat(full.c_str(), &status) == 0 || errno != ENOENT)
            throw AgentConfigError(Case::managedConfiguration);
    }
}

OfficialHookReads::Registration OfficialHookReads::registration(const Context& context,
                                                                AgentHookProvider provider)
{
    return registrationOf(context.editor().registrationState(provider));
}

// Picks the message by the exception's dynamic type, so a reference to the base class is enough;
// types other than these two get the general text.
std::string OfficialHookReads::safeMessage(const std::exception& error)
{
    if (const auto* config = dynamic_cast<const AgentConfigError*>(&error))
        return configMessage(config->reason());
    if (const auto* install = dynamic_cast<const AgentHookInstallError*>(&error))
        return installMessage(install->reason());
    return otherFailure;
}

// The pointer must not be null, because rethrow_exception requires a real exception. Objects not
// derived from std::exception also end in the general text.
std::string OfficialHookReads::safeMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return safeMessage(caught);
    } catch (...) {
        return otherFailure;
    }
}

// Checks the root first and then handles the providers one by one. Where a provider is dropped its
// boundary moves to `now`, so a reader built for it later gets a notBefore no earlier than that
// moment.
OfficialHookReads::Batch OfficialHookReads::readBatch(const Context& context,
                                                      std::map<AgentHookProvider, Worker> workers,
                                                      std::map<AgentHookProvider, Registration> registrations,
                                                      std::map<AgentHookProvider, Instant> boundaries,
                                                      Instant boundary, Instant now, bool sessions,
                                                      bool usage, const std::set<AgentHookProvider>& blocked,
                                                      OfficialHookReadsMemo* memo)
{
    Batch batch;
    bool exists = false;
    try {
        exists = privateRootExists(context.root);
    } catch (...) {
        // A root that fails its check affects all providers alike: no workers are returned and
        // each gets the same message, but the registrations go back as they came in.
        const std::string message = safeMessage(std::current_exception());
        for (const auto provider : allCases<AgentHookProvider>()) {
            boundaries[provider] = now;
            batch.failures[provider] = message;
        }
        batch.registrations = std::move(registrations);
        batch.boundaries = std::move(boundaries);
        return batch;
    }
    // A missing root is no failure: it means nothing is registered, so registrations are reset and
    // no message is recorded.
    if (!exists) {
        for (const auto provider : allCases<AgentHookProvider>()) {
            registrations[provider] = Registration{};
            boundaries[provider] = now;
        }
        batch.registrations = std::move(registrations);
        batch.boundaries = std::move(boundaries);
        return batch;
    }

    const AgentHookEventQueue queue(context.root);
    const AgentConfigIntegration editor = context.editor();
    for (const auto provider : allCases<AgentHookProvider>()) {
        // Ends live reading for one provider but leaves its registration entry alone.
        const auto drop = [&] {
            workers.erase(provider);
            boundaries[provider] = now;
        };
        // A blocked provider is not read at all, so its registration stays as the caller passed
        // it.
        if (blocked.contains(provider)) {
            drop();
            continue;
        }
        try {
            const auto state =
                memo ? memo->registrationState(editor, provider) : editor.registrationState(provider);
            // Stored before the test below, so a provider found disabled is still reported with
            // its new state.
            registrations[provider] = registrationOf(state);
            // Quota events need both the user's registration and the caller's request. With
            // sessions false, usage true and quota not enabled, nothing is wanted and the provider
            // is dropped.
            const bool quota = state.isQuotaEnabled && usage;
            if (!state.isEnabled || !state.generation || !(sessions || quota)) {
                drop();
                continue;
            }
            const auto existing = workers.find(provider);
            // A Worker belongs to one generation; after a reconnect the old one is replaced by a
            // new consumer and reducer.
            const bool current =
                existing != workers.end() && existing->second.consumer.generation() == *state.generation;
            // Works on a separate Worker, and the map's own is replaced only after consume and
            // ingest succeed. An exception in between leaves the map as it was.
            Worker reader = current ? existing->second : [&] {
                const auto own = boundaries.find(provider);
                // Takes the later of the provider's own boundary and the common one: with 5 and 8
                // the new reader starts at 8.
                const Instant notBefore =
                    own == boundaries.end() ? boundary : std::max(own->second, boundary);
                return Worker{AgentHookEventConsumer(provider, *state.generation, notBefore),
                              AgentHookObservation(provider, *state.generation, notBefore)};
            }();
            std::vector<AgentHookEnvelope> kept;
            // The consumer handles the whole queue first and unwanted kinds are filtered out
            // afterwards, so the filter does not change what the consumer has read.
            for (auto& envelope : reader.consumer.consume(queue, now)) {
                if (envelope.kind == AgentHookEventKind::quota ? quota : sessions)
                    kept.push_back(std::move(envelope));
            }
            // Called even when nothing was kept, so the reducer still receives the current time.
            reader.reducer.ingest(kept, now);
            workers.insert_or_assign(provider, std::move(reader));
        } catch (const AgentHookFailure& failure) {
            // A busy queue is temporary: the Worker and boundary stay, no message is recorded, and
            // the caller is told to try again.
            if (failure.reason() == AgentHookFailureCase::busy) {
                batch.needsRetry = true;
                continue;
            }
            drop();
            batch.failures[provider] = safeMessage(failure);
        } catch (...) {
            // The handlers sit inside the loop, so one provider's failure does not stop the
            // reading of the others.
            drop();
            batch.failures[provider] = safeMessage(std::current_exception());
        }
    }
    batch.registrations = std::move(registrations);
    batch.workers = std::move(workers);
    batch.boundaries = std::move(boundaries);
    return batch;
}

// Orders by id; the stable sort keeps observations with equal ids in their incoming order.
void OfficialHookReads::sortObservations(std::vector<AgentHookSessionObservation>& observations)
{
    std::stable_sort(observations.begin(), observations.end(),
                     [](const auto& left, const auto& right) { return left.id < right.id; });
}

// Orders by time of receipt, oldest first, and settles equal times by occurrenceID, so the result
// does not depend on the incoming order unless both fields are equal.
void OfficialHookReads::sortNotificationObservations(std::vector<AgentHookSessionObservation>& observations)
{
    std::stable_sort(observations.begin(), observations.end(), [](const auto& left, const auto& right) {
        if (left.receivedAt != right.receivedAt)
            return left.receivedAt < right.receivedAt;
        return left.occurrenceID < right.occurrenceID;
    });
}

} // namespace ferrolune

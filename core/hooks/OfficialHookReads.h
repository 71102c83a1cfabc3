#pragma once

#include "core/hooks/AgentConfigIntegration.h"
#include "core/hooks/AgentHookObservation.h"
#include "core/hooks/OfficialHookReadsMemo.h"
#include "hooksupport/AgentHookEventConsumer.h"
#include "hooksupport/Instant.h"

#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ferrolune {

// The official hook controller's work that needs no controller state: the background read of
// every provider's registration and queue, the shared checks of its operations, and the one table
// that turns every error into a fixed user message. Runs on any thread.
class OfficialHookReads final
{
public:
    OfficialHookReads() = delete;

    // Where the controller looks: in QA builds a test home inside the data directory holds the
    // agents' configuration and the hook data root.
    struct Context
    {
        std::string app;
        std::string home;
        std::string root;
        // Each agent's configuration directory.
        std::map<AgentHookProvider, std::string> directories;
        bool qa = false;

        AgentConfigIntegration editor() const;

        // `home` is the user's real home; `environment` supplies the agents' directory overrides,
        // which must be absolute and inside the home (one under `unresolvedHome`, the home as
        // spelled before its links were resolved, is moved onto `home`). Throws
        // AgentConfigError(unsafePath) for a path of the wrong form or place.
        static Context resolve(const std::string& app, const std::string& dataDirectory,
                               const std::string& home, bool qa,
                               const std::map<std::string, std::string>& environment,
                               const std::string& unresolvedHome = {});

        // The set-up of the build whose bundle (the directory holding the relay tool and
        // "build-info.json") is `bundle`: its profile decides between the user's home `home` and
        // a test home inside `dataDirectory`, and its identity must fit where it runs. Throws
        // AgentConfigError(unsafePath) for every refusal.
        static Context setUp(const std::string& bundle, const std::string& dataDirectory,
                             const std::string& home, const std::map<std::string, std::string>& environment);
    };

    struct Registration
    {
        bool enabled = false;
        bool quotaEnabled = false;
        std::optional<std::string> generation;

        friend bool operator==(const Registration&, const Registration&) = default;
    };

    // The live reader of one provider and one connection generation.
    struct Worker
    {
        AgentHookEventConsumer consumer;
        AgentHookObservation reducer;
    };

    struct Batch
    {
        std::map<AgentHookProvider, Registration> registrations;
        std::map<AgentHookProvider, Worker> workers;
        std::map<AgentHookProvider, Instant> boundaries;
        std::map<AgentHookProvider, std::string> failures;
        bool needsRetry = false;
    };

    // The only error the controller's background operations hand back: a safeMessage text.
    class SafeFailure final : public std::exception
    {
    public:
        explicit SafeFailure(std::string message) : m_message(std::move(message)) {}
        const std::string& message() const { return m_message; }
        const char* what() const noexcept override { return m_message.c_str(); }

    private:
        std::string m_message;
    };

    struct Applied
    {
        AgentConfigReceipt receipt;
        Registration registration;
    };

    // One pass over every provider; never throws, failures are recorded per provider. With a
    // memo, registrations whose records did not change since its last read come from it.
    static Batch readBatch(const Context& context, std::map<AgentHookProvider, Worker> workers,
                           std::map<AgentHookProvider, Registration> registrations,
                           std::map<AgentHookProvider, Instant> boundaries, Instant boundary, Instant now,
                           bool sessions, bool usage, const std::set<AgentHookProvider>& blocked,
                           OfficialHookReadsMemo* memo);

    static Registration registration(const Context& context, AgentHookProvider provider);
    // Refuses a provider whose organisation manages its configuration; `environment` is the process's.
    static void rejectManaged(const Context& context, AgentHookProvider provider,
                              const std::map<std::string, std::string>& environment);
    // False when the data root or one of its ancestors does not exist.
    static bool privateRootExists(const std::string& path);
    // An absolute path other than "/" without NUL, empty, "." or ".." pieces.
    static void validateSpelling(const std::string& path);
    // Whether `path` lies strictly below `directory`, by spelling.
    static bool isInside(const std::string& path, const std::string& directory);

    // The fixed Chinese message of any error; the caller shows it through the localization.
    static std::string safeMessage(const std::exception& error);
    static std::string safeMessage(std::exception_ptr error);

    static void sortObservations(std::vector<AgentHookSessionObservation>& observations);
    static void sortNotificationObservations(std::vector<AgentHookSessionObservation>& observations);
};

} // namespace ferrolune

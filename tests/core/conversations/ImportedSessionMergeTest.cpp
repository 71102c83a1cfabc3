#include "core/conversations/ImportedSessionRepository.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/json/JsonRecord.h"
#include "testsupport/TemporaryDirectory.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <variant>
#include <vector>

namespace ferrolune::importedSessionMergeTest {
namespace {

using Case = ImportedSessionRepositoryError::Case;

// This copy's session, as its file holds it.
Json mine()
{
    return parseJson(R"({"artifacts":[{"detail":"Detail","id":"a1","name":"Name"}],"evidence":"imported",
        "id":"import:codex:s1","isDemo":false,"messages":[{"date":1,"id":"m1","role":"user","text":"Hello"}],
        "phase":"unknown","projectName":"app","provider":"codex","steps":[{"id":"p1","state":"running","title":"Plan"}],
        "summary":"Summary","title":"Title","updatedAt":100})");
}

const Json bye = parseJson(R"({"date":2,"id":"m2","role":"assistant","text":"Bye"})");

// The other copy of it, followed one message further.
Json followed()
{
    Json session = mine();
    session["messages"].push_back(bye);
    return session;
}

// That copy with `field` as `value`.
Json followed(const std::string& field, const Json& value)
{
    Json session = followed();
    session[field] = value;
    return session;
}

// A session only the other copy holds, its `field` as `value`.
Json theirsAlone(const std::string& field, const Json& value)
{
    Json session = parseJson(R"({"artifacts":[],"evidence":"imported","id":"import:codex:t1","isDemo":false,
        "messages":[{"date":1,"id":"n1","role":"user","text":"Hi"}],"phase":"unknown","projectName":"other",
        "provider":"codex","steps":[],"summary":"Theirs","title":"Their title","updatedAt":50})");
    session[field] = value;
    return session;
}

// The session the import road adds.
const Json added = parseJson(R"({"artifacts":[],"evidence":"imported","id":"import:codex:new","isDemo":false,
    "messages":[{"date":3,"id":"k1","role":"user","text":"New"}],"phase":"unknown","projectName":"",
    "provider":"codex","steps":[],"summary":"","title":"New","updatedAt":300})");

// Each field of a session, as the other copy relates to this copy's: the same, extended, rewritten at
// its end, or held by a session this copy does not have. The other copy's sessions, and the
// sessions the merge must give (the new one of the import road left out), or its refusal.
struct Relation
{
    const char* name;
    Json theirs;
    std::variant<Case, Json> merged;
};

std::vector<Relation> relations()
{
    const Json steps = parseJson(R"([{"id":"p1","state":"running","title":"Plan"}])");
    const Json artifacts = parseJson(R"([{"detail":"Detail","id":"a1","name":"Name"}])");
    const Json later = [] {
        Json session = mine();
        session["updatedAt"] = 200;
        return session;
    }();
    const Json rewrittenMessage = [] {
        Json session = followed();
        session["messages"][0]["text"] = "Hellp";
        return session;
    }();
    const auto one = [](const Json& session) { return Json::array({session}); };
    const auto changed = [&](const char* name, const std::string& field, const Json& value) {
        return Relation{name, one(followed(field, value)), one(followed(field, value))};
    };
    const auto alone = [&](const char* name, const std::string& field, const Json& value) {
        return Relation{name, Json::array({mine(), theirsAlone(field, value)}),
                        Json::array({mine(), theirsAlone(field, value)})};
    };
    return {
        {"messages equal, later", one(later), one(later)},
        {"messages extended", one(followed()), one(followed())},
        {"messages rewritten", one(rewrittenMessage), Case::snapshotConflict},
        alone("messages theirs only", "messages",
              parseJson(R"([{"date":1,"id":"n1","role":"user","text":"Hi"},
                             {"date":2,"id":"n2","role":"assistant","text":"Theirs alone"}])")),
        changed("title equal", "title", "Title"),
        changed("title extended", "title", "Title, continued"),
        changed("title rewritten", "title", "Titlf"),
        alone("title theirs only", "title", "Their own title"),
        changed("summary equal", "summary", "Summary"),
        changed("summary extended", "summary", "Summary, continued"),
        changed("summary rewritten", "summary", "Summarz"),
        alone("summary theirs only", "summary", "Their own summary"),
        changed("steps equal", "steps", steps),
        changed("steps extended", "steps", parseJson(R"([{"id":"p1","state":"running","title":"Plan"},
                               {"id":"p2","state":"pending","title":"Plan 2"}])")),
        changed("steps rewritten", "steps", parseJson(R"([{"id":"p1","state":"done","title":"Plan"}])")),
        alone("steps theirs only", "steps", parseJson(R"([{"id":"q1","state":"done","title":"Theirs"}])")),
        changed("artifacts equal", "artifacts", artifacts),
        changed("artifacts extended", "artifacts", parseJson(R"([{"detail":"Detail","id":"a1","name":"Name"},
                               {"detail":"Detail 2","id":"a2","name":"Name 2"}])")),
        changed("artifacts rewritten", "artifacts",
                parseJson(R"([{"detail":"Detaim","id":"a1","name":"Name"}])")),
        alone("artifacts theirs only", "artifacts",
              parseJson(R"([{"detail":"Theirs","id":"b1","name":"Their artifact"}])")),
    };
}

std::string archiveText(const Json& sessions, bool showingDemoData = false)
{
    return dumpJson(Json{{"schemaVersion", 1}, {"sessions", sessions}, {"showingDemoData", showingDemoData}});
}

// This copy's repository over a file of `mine()`.
struct Copy
{
    Copy() { test::writeFile(path, archiveText(Json::array({mine()}))); }

    // Another writer renames `sessions` over the file.
    void replace(const Json& sessions)
    {
        test::writeFile(path + ".other", archiveText(sessions));
        ASSERT_EQ(std::rename((path + ".other").c_str(), path.c_str()), 0);
    }

    test::TemporaryDirectory directory;
    std::string path = directory.file("imported-conversations.json");
    ImportedSessionRepository repository{QString::fromStdString(path)};
};

ImportedConversationBatch batchOf(const Json& sessions)
{
    return {decodeJson<QList<AgentSession>>(sessions), ConversationImportFormat::portableJSON};
}

// Every way the other copy meets this one, and how this copy then saves; each returns what it wrote.
struct Road
{
    const char* name;
    std::function<ImportedSessionArchive(Copy&, const ImportedSessionArchive& loaded, const Json& theirs)>
        save;
    // Whether the merge holds the new session, and which file a refusal leaves.
    bool adds;
    bool theirsOnDisk;
};

const Road roads[] = {
    {"their file, then an import",
     [](Copy& copy, const ImportedSessionArchive&, const Json& theirs) {
         copy.replace(theirs);
         return copy.repository.save(copy.repository.merging(batchOf(Json::array({added})), false));
     },
     true, true},
    {"their file, then a demo switch",
     [](Copy& copy, const ImportedSessionArchive& loaded, const Json& theirs) {
         copy.replace(theirs);
         return copy.repository.save({1, loaded.sessions, false});
     },
     false, true},
    {"their snapshot imported",
     [](Copy& copy, const ImportedSessionArchive&, const Json& theirs) {
         return copy.repository.save(copy.repository.merging(batchOf(theirs), false));
     },
     false, false},
    // As the application saves: its list handed over, and given back as what was written.
    {"their file, then an import of a handed-over list",
     [](Copy& copy, const ImportedSessionArchive& loaded, const Json& theirs) {
         copy.replace(theirs);
         QList<AgentSession> listed = loaded.sessions;
         const ImportedSessionArchive written = copy.repository.saveListed(
             copy.repository.merging(batchOf(Json::array({added})), false), listed);
         EXPECT_EQ(listed, written.sessions);
         return written;
     },
     true, true},
    {"their file, then a demo switch of a handed-over list",
     [](Copy& copy, const ImportedSessionArchive& loaded, const Json& theirs) {
         copy.replace(theirs);
         QList<AgentSession> listed = loaded.sessions;
         const ImportedSessionArchive written = copy.repository.saveListed({1, listed, false}, listed);
         EXPECT_EQ(listed, written.sessions);
         return written;
     },
     false, true},
};

// Each member of each session of `actual` against `expected`, in order.
void expectSessions(const Json& actual, const Json& expected)
{
    ASSERT_EQ(actual.size(), expected.size()) << actual.dump();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].value("id", std::string()));
        Json keys = expected[i];
        keys.update(actual[i]);
        for (const auto& [key, unused] : keys.items()) {
            SCOPED_TRACE(key);
            EXPECT_EQ(actual[i].value(key, Json()), expected[i].value(key, Json()));
        }
    }
}

// This copy loads its session; the other copy of it comes as another writer's file or as an
// imported snapshot, related to it field by field as `relations()` says; the save's result, the
// file it wrote and what a load of that file gives hold every field as written out above.
TEST(ImportedSessionMerge, EveryFieldOfEveryMergeHoldsTheCopyItKeeps)
{
    for (const Road& road : roads) {
        for (const Relation& relation : relations()) {
            SCOPED_TRACE(std::string(road.name) + ", " + relation.name);
            Copy copy;
            const ImportedSessionArchive loaded = copy.repository.load().value();
            std::optional<ImportedSessionArchive> written;
            std::optional<Case> refused;
            try {
                written = road.save(copy, loaded, relation.theirs);
            } catch (const ImportedSessionRepositoryError& error) {
                refused = error.reason();
            }
            const Json file = parseJson(test::readFile(copy.path));
            if (const Case* expected = std::get_if<Case>(&relation.merged)) {
                EXPECT_EQ(refused, *expected);
                expectSessions(file["sessions"], road.theirsOnDisk ? relation.theirs : Json::array({mine()}));
                continue;
            }
            ASSERT_TRUE(written);
            Json expected = std::get<Json>(relation.merged);
            if (road.adds)
                expected.insert(expected.begin(), added);
            expectSessions(file["sessions"], expected);
            expectSessions(parseJson(ImportedSessionRepository::encode(*written).toStdString())["sessions"],
                           expected);
            const auto reloaded = ImportedSessionRepository(QString::fromStdString(copy.path)).load();
            ASSERT_TRUE(reloaded);
            expectSessions(parseJson(ImportedSessionRepository::encode(*reloaded).toStdString())["sessions"],
                           expected);
        }
    }
}

} // namespace
} // namespace ferrolune::importedSessionMergeTest

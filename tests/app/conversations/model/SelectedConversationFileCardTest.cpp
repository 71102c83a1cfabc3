/*
 * Checks the texts, colours and enabled actions that a conversation file's card and its preview
 * review derive from their state. The fixture takes a real temporary file through select, validate
 * and commit on a connection, then a test changes or deletes the file and refreshes. The card is
 * built anew from the connection's state after such a step, so it has to be asked for again to
 * show a change. The review is built from a hand-made preview without a connection.
 */
#include "app/conversations/SelectedConversationFileCard.h"

#include "core/localization/LuneLocalization.h"
#include "testsupport/TemporaryDirectory.h"

#include <QUrl>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace ferrolune {
namespace {

using namespace Qt::StringLiterals;

// Switches the shared interface language for one scope and restores the earlier selection on
// leaving it, also when an assertion returns early. Copying is deleted because a copy would
// restore the language a second time.
class Language
{
public:
    explicit Language(LuneLanguage language) : m_previous(LuneLocalization::shared().selection())
    {
        LuneLocalization::shared().setSelection(language);
    }
    ~Language() { LuneLocalization::shared().setSelection(m_previous); }
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

private:
    LuneLanguage m_previous;
};

// Two JSONL records, each ended by a newline: the session's header and one user message, which
// together make a conversation that can be committed.
const std::string line =
    R"({"type":"session_meta","payload":{"id":"s","timestamp":"2024-05-01T10:00:00Z"}})"
    "\n"
    R"({"type":"response_item","timestamp":"2024-05-01T10:00:00Z","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"hello"}]}})"
    "\n";

class SelectedConversationFileCardTest : public testing::Test
{
protected:
    test::TemporaryDirectory directory;
    // The name contains markup on purpose; the expected texts below carry it through unchanged.
    std::string path = directory.file("<b>x<b>.jsonl");
    QString url = QUrl::fromLocalFile(QString::fromStdString(path)).toString();
    ConversationFileConnection connection;
    ConversationFileConnection::Save save = [](const ImportedConversationBatch&) {};

    // Brings the connection to a saved conversation, in the order select, validate, commit. The 0
    // is the time of the commit and comes back as the card's last check; later refreshes use 1. A
    // failed assertion leaves only this function, not the test that called it.
    void follow()
    {
        test::writeFile(path, line);
        connection.prepareSelection(url, ConversationImportFormat::codexJSONL, false);
        connection.validatePreview();
        ASSERT_TRUE(connection.commitPreview(0, save));
    }
    // The card over the connection as the store hands it on.
    SelectedConversationFileCard card(bool running = false, bool blocked = false, bool imported = true)
    {
        // The three flags are set over the connection's state, so a test can show a running or
        // blocked card without starting any operation.
        ConversationImportIntents::State file = ConversationImportIntents::State::of(connection);
        file.operationRunning = running;
        file.importStorageBlocked = blocked;
        file.hasImportedSessions = imported;
        return SelectedConversationFileCard::make(file);
    }
};

TEST_F(SelectedConversationFileCardTest, titleColourAndDetailFollowTheStatus)
{
    const Language english(LuneLanguage::english);
    const struct
    {
        const char* name;
        // Runs after the commit and before the card is built; the saved row leaves both connection
        // and file alone.
        std::function<void(ConversationFileConnection&, const std::string&)> change;
        bool running;
        QString title;
        QString colour;
        QString detail;
    } cases[] = {
        {"saved", [](auto&, auto&) {}, false, u"Conversation updated"_s, u"secondary"_s,
         u"Saved to My Records. This file does not include current activity or account quota."_s},
        {"unchanged", [](auto& c, auto&) { c.refresh(1); }, false, u"No new content found"_s, u"secondary"_s,
         u"The selected file was checked. Saved conversations are unchanged."_s},
        {"truncated",
         [](auto& c, auto& p) {
             // Three bytes are fewer than the committed content, which the refresh reports as a
             // shortened file.
             test::writeFile(p, "{}\n");
             c.refresh(1);
         },
         false, u"Confirm the file again"_s, u"amber"_s,
         u"The file is shorter now. Preview or select it again to confirm. Saved conversations are retained."_s},
        {"read failure says saved conversation",
         [](auto& c, auto& p) {
             ::unlink(p.c_str());
             c.refresh(1);
         },
         false, u"Could not read the file this time"_s, u"amber"_s,
         u"The selected conversation file was deleted or is unavailable. The last snapshot is retained."_s},
        {"running keeps the colour",
         [](auto& c, auto& p) {
             ::unlink(p.c_str());
             // The read fails first, then the card is built as running: only the title changes,
             // while the amber colour and the failure's detail stay.
             c.refresh(1);
         },
         true, u"Reading file…"_s, u"amber"_s,
         u"The selected conversation file was deleted or is unavailable. The last snapshot is retained."_s},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh connection keeps one row's failure out of the next, and follow() writes the file
        // again after a row that shortened or deleted it.
        connection = ConversationFileConnection();
        follow();
        test.change(connection, path);
        const auto made = card(test.running);
        EXPECT_EQ(made.statusTitle, test.title);
        EXPECT_EQ(made.statusColor, test.colour);
        EXPECT_EQ(made.statusDetail, test.detail);
        EXPECT_EQ(made.sourceLine, u"Codex · <b>x<b>.jsonl"_s);
    }
}

TEST_F(SelectedConversationFileCardTest, snapshotIsRenamedInEitherLanguage)
{
    {
        // The inner scope ends this guard before the English one starts, so the two never overlap.
        const Language chinese(LuneLanguage::simplifiedChinese);
        EXPECT_EQ(SelectedConversationFileCard::replacingSnapshot(u"保留上次快照，快照"_s),
                  u"保留上次已保存的对话，已保存的对话"_s);
    }
    const Language english(LuneLanguage::english);
    // Only the English word, and only in its own case.
    EXPECT_EQ(SelectedConversationFileCard::replacingSnapshot(u"Snapshot snapshot 快照"_s),
              u"Saved conversation snapshot 快照"_s);
}

TEST_F(SelectedConversationFileCardTest, actionsFollowTheStateAndTheArchive)
{
    const Language english(LuneLanguage::english);
    // Nothing has been selected yet, so the text depends on whether conversations were imported
    // before.
    EXPECT_EQ(card().emptyText, u"Saved conversations remain in My Records."_s);
    EXPECT_EQ(card(true, false, false).emptyText,
              u"Choose a conversation file to keep its progress on this computer."_s);
    EXPECT_TRUE(card(true, false, false).offersCancelReading);
    follow();
    EXPECT_TRUE(card().primaryEnabled);
    EXPECT_FALSE(card(true).primaryEnabled);
    EXPECT_FALSE(card(false, true).primaryEnabled);
    EXPECT_EQ(card().lastChecked, SelectedConversationFileCard::stampTime(0));
    test::writeFile(path, "{}\n");
    connection.refresh(1);
    EXPECT_TRUE(card().offersPreviewAgain);
    EXPECT_TRUE(card().primaryEnabled);
    EXPECT_FALSE(card(false, true).primaryEnabled);

    // The file now holds just an empty object, so previewing it again fails. The connection keeps
    // the file selected, and the card reports the error beside its name.
    connection.prepareReconfirmation();
    const auto failed = card();
    EXPECT_TRUE(failed.hasSelectionError);
    EXPECT_EQ(failed.selectionErrorTitle, u"Preview was not completed"_s);
    EXPECT_EQ(failed.stillSelected, u"Still selected: “<b>x<b>.jsonl”. Saved conversations are unchanged."_s);
    connection.disconnect();
    EXPECT_EQ(card().statusTitle, u"File access disconnected"_s);
    EXPECT_EQ(card().emptyText,
              u"Saved conversations and progress are retained. Select the file again to continue."_s);
    EXPECT_EQ(SelectedConversationFileCard::stampTime(std::nullopt), u"None yet"_s);
}

TEST_F(SelectedConversationFileCardTest, reviewShowsTwoSessionsAndCutsTheExcerpt)
{
    const Language english(LuneLanguage::english);
    ConversationFilePreview preview;
    preview.filename = u"<b>x</b>"_s;
    // The first session has two countable messages and a command, the second only a command, the
    // third none. That gives three conversations and two messages, though only two sessions are
    // listed.
    for (int i = 0; i < 3; ++i) {
        AgentSession session;
        session.provider = AgentProvider::claude;
        session.title = u"T"_s + QString::number(i);
        session.summary = u"summary"_s;
        // What the agent wrote into the user's turn is neither counted nor quoted: the
        // conversation's window does not show it.
        const ConversationMessage command{u"c"_s, ConversationMessage::Role::user,
                                          u"<command-name>/cost</command-name>"_s, 0};
        if (i == 0)
            session.messages = {
                ConversationMessage{u"m"_s, ConversationMessage::Role::user, QString(400, u'z'), 0},
                ConversationMessage{u"n"_s, ConversationMessage::Role::user, u"👩‍💻"_s.repeated(351),
                                    0},
                command};
        else if (i == 1)
            session.messages = {command};
        preview.batch.sessions.append(session);
    }
    const auto review = SelectedConversationFileReviewContent::make(preview, u"failed"_s, true, false);
    EXPECT_EQ(review.countLine, u"Conversations: 3 · Messages: 2"_s);
    ASSERT_EQ(review.sessions.size(), 2);
    // The excerpt comes from the later message, not from the 400 letters before it. It is cut to
    // 350 visible characters: this emoji takes five UTF-16 units, so 350 of them are 1750 units,
    // and cutting at 350 units would leave 70.
    EXPECT_EQ(review.sessions[0].excerpt, u"👩‍💻"_s.repeated(350));
    // With no message left to quote, the session's summary stands in.
    EXPECT_EQ(review.sessions[1].excerpt, u"summary"_s);
    EXPECT_EQ(review.sessions[1].title, u"Claude Code · T1"_s);
    // The error passed in stays on show even while the label says a check is running.
    EXPECT_EQ(review.confirmLabel, u"Checking…"_s);
    EXPECT_FALSE(review.confirmEnabled);
    EXPECT_EQ(review.previewError, u"failed"_s);
}

} // namespace
} // namespace ferrolune

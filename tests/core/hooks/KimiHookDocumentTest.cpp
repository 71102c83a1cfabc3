// Kimi Code's config.toml: only a strictly checked subset is read, and only whole own tables move.
#include "core/hooks/KimiHookDocument.h"

#include "core/hooks/AgentConfigError.h"

#include <gtest/gtest.h>

namespace kimiHookDocumentTest {

using namespace ferrolune;
using nlohmann::json;
using Case = AgentConfigErrorCase;

namespace {

const json first = {
    {"event", "TurnStarted"}, {"command", "'/h/bin/ferrolune-hook' '--event' 'TurnStarted'"}, {"timeout", 2}};
const json second = {{"event", "Interrupt"}, {"command", "run \"x\" \\ y"}, {"timeout", 2}};

std::optional<Case> failure(const std::string& bytes)
{
    try {
        KimiHookDocument document(bytes);
    } catch (const AgentConfigError& error) {
        return error.reason();
    }
    return std::nullopt;
}

TEST(KimiHookDocument, AppendsTablesAndTakesOutOnlyItsOwn)
{
    const auto added = KimiHookDocument("").replacing({}, {first, second});
    EXPECT_EQ(added.bytes,
              "[[hooks]]\nevent = \"TurnStarted\"\ncommand = \"'/h/bin/ferrolune-hook' '--event' "
              "'TurnStarted'\"\ntimeout = 2\n[[hooks]]\nevent = \"Interrupt\"\ncommand = \"run \\\"x\\\" "
              "\\\\ y\"\ntimeout = 2\n");
    EXPECT_EQ(KimiHookDocument(added.bytes).entries().size(), 2u);

    const std::string settings = "# mine\nmodel = 'k2'";
    const auto appended = KimiHookDocument(settings).replacing({}, {first});
    EXPECT_EQ(appended.bytes, settings + "\n" + KimiHookDocument::render(first) + "\n");
    const auto restored = KimiHookDocument(appended.bytes).replacing({first}, {});
    EXPECT_EQ(restored.removed, 1u);
    EXPECT_EQ(restored.bytes, settings + "\n");

    // A comment after a table's last key lies outside it; a comment inside one is an edit.
    const std::string commented = settings + "\n" + KimiHookDocument::render(first) + "\n# after\n";
    EXPECT_EQ(KimiHookDocument(commented).replacing({first}, {}).bytes, settings + "\n# after\n");
    std::string inside = KimiHookDocument::render(first);
    inside.insert(inside.find("\ncommand"), "\n# note");
    const auto kept = KimiHookDocument(inside).replacing({first}, {});
    EXPECT_EQ(kept.removed, 0u);
    EXPECT_EQ(kept.bytes, inside);

    // Twins: one owned entry removes only the first table.
    const std::string twins = KimiHookDocument::render(first) + "\n" + KimiHookDocument::render(first) + "\n";
    EXPECT_EQ(KimiHookDocument(twins).replacing({first}, {}).bytes, KimiHookDocument::render(first) + "\n");
    EXPECT_EQ(KimiHookDocument(twins).replacing({first, first}, {}).removed, 2u);
}

TEST(KimiHookDocument, ComparesTablesInNormalisedForm)
{
    json accented = first;
    accented["command"] = "caf\xC3\xA9";
    std::string decomposed = KimiHookDocument::render(accented);
    decomposed.replace(decomposed.find("\xC3\xA9"), 2, "e\xCC\x81");
    EXPECT_EQ(KimiHookDocument(decomposed).replacing({accented}, {}).removed, 1u);
}

TEST(KimiHookDocument, ReadsItsSubset)
{
    const std::string accepted[] = {
        "",
        "a = 1\nb = -0.5e3\nc = true\nd = [\"x\", 1, false]\n",
        "[a.b]\nx = 1\n[a]\ny = 2\n",
        "[ tools . 'a.b' ]\nx = 'a # b'\ny = \"a # b\" # note\n",
        "[[hooks]]\nevent = 'Stop'\ncommand = 'x'\nmatcher = 'm'\ntimeout = 600\n",
    };
    for (const auto& bytes : accepted)
        EXPECT_EQ(failure(bytes), std::nullopt) << bytes;
}

TEST(KimiHookDocument, RefusesWhatItCannotReadWithCertainty)
{
    const std::string hook = "[[hooks]]\nevent = 'Stop'\ncommand = 'x'\n";
    const std::vector<std::pair<std::string, Case>> rows = {
        {"a = 1\r\n", Case::unsupportedSchema},
        {std::string("a = \"\0\"", 7), Case::unsupportedSchema},
        {"a = '\xFF'", Case::unsupportedSchema},
        {std::string(KimiHookDocument::sizeLimit + 1, '#'), Case::unsupportedSchema},
        {"a.b = 1", Case::unsupportedSchema},
        {"'a' = 1", Case::unsupportedSchema},
        {"x = 1_000", Case::unsupportedSchema},
        {"x = 0x10", Case::unsupportedSchema},
        {"x = { a = 1 }", Case::unsupportedSchema},
        {"x = 'it''s'", Case::unsupportedSchema},
        {"x = \"\"\"a\"\"\"", Case::unsupportedSchema},
        {"x = [[1]]", Case::unsupportedSchema},
        {"x = \"a\\qb\"", Case::unsupportedSchema},
        {"x = 'open", Case::unsupportedSchema},
        {"hooks = 1", Case::unsupportedSchema},
        {"[hooks.x]", Case::unsupportedSchema},
        {"[[other]]", Case::unsupportedSchema},
        {"[a]\n[a]", Case::unsupportedSchema},
        {"tools = 1\n[tools]", Case::unsupportedSchema},
        {hook + "description = 'x'", Case::unsupportedSchema},
        {"x = 1e400", Case::invalidConfiguration},
        {"x", Case::invalidConfiguration},
        {"x = ", Case::invalidConfiguration},
        {"x = 1\nx = 2", Case::invalidConfiguration},
        {"[a.b]\n[a]\nb = 1", Case::invalidConfiguration},
        {hook + "timeout = 0", Case::invalidConfiguration},
        {hook + "timeout = 601", Case::invalidConfiguration},
        {hook + "timeout = true", Case::invalidConfiguration},
        {hook + "timeout = 2.0", Case::invalidConfiguration},
        {"[[hooks]]\nevent = 'Stop'", Case::invalidConfiguration},
        {"[[hooks]]\nevent = 'Stop'\ncommand = ''", Case::invalidConfiguration},
        {"[[hooks]]\nevent = 'Stop'\ncommand = 'x'\nmatcher = 1", Case::invalidConfiguration},
    };
    for (const auto& [bytes, expected] : rows)
        EXPECT_EQ(failure(bytes), expected) << bytes;
}

// Hostile files near the size limit: a long number and many tables are read in one pass, with
// the same verdicts as on small files.
TEST(KimiHookDocument, ReadsLargeFilesInOnePass)
{
    const auto many = [](std::size_t count, const auto& line) {
        std::string bytes;
        for (std::size_t index = 0; index < count; ++index)
            bytes += line(std::to_string(index));
        return bytes;
    };
    std::string deep = "[a";
    for (int index = 0; index < 60'000; ++index)
        deep += ".b";
    deep += "]\n";
    const std::string longFraction = "x = 0." + std::string(KimiHookDocument::sizeLimit - 16, '7') + "\n";
    const std::string tables = many(60'000, [](const std::string& n) { return "[t" + n + "]\nk = 1\n"; });
    const std::string dotted = many(50'000, [](const std::string& n) { return "[d.t" + n + "]\nk = 1\n"; });
    const std::string keys = deep + many(70'000, [](const std::string& n) { return "k" + n + " = 1\n"; });
    const std::vector<std::pair<std::string, std::optional<Case>>> rows = {
        {longFraction, std::nullopt},
        {"x = 0." + std::string(KimiHookDocument::sizeLimit - 16, '7') + "e\n", Case::unsupportedSchema},
        {"x = 1" + std::string(KimiHookDocument::sizeLimit - 16, '0') + "\n", Case::invalidConfiguration},
        {tables, std::nullopt},
        {tables + "[t59999]\n", Case::unsupportedSchema},
        {tables + "[t17.k.x]\n", Case::unsupportedSchema},
        {dotted, std::nullopt},
        {dotted + "[d]\nt123 = 1\n", Case::invalidConfiguration},
        {keys, std::nullopt},
        {keys + "k69999 = 2\n", Case::invalidConfiguration},
    };
    for (const auto& [bytes, expected] : rows) {
        ASSERT_LE(bytes.size(), KimiHookDocument::sizeLimit);
        EXPECT_EQ(failure(bytes), expected) << bytes.substr(0, 40);
    }
}

} // namespace

} // namespace kimiHookDocumentTest

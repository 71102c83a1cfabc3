#include "core/usage/TokenHistoryCache.h"

#include "core/json/JsonText.h"
#include "core/storage/ArchiveReadStream.h"
#include "core/storage/DurableArchiveWriter.h"
#include "tests/core/storage/KilledWriters.h"
#include "testsupport/TemporaryDirectory.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace ferrolune::tokenHistoryCacheTest {
namespace {

using Refusal = TokenHistoryCache::Refusal;
const std::string root = tokenHistoryDigest("/home/someone/.codex");

TokenFileStates sample()
{
    TokenFileState state;
    state.inode = 18'000'000'000'000'000'000ULL;
    state.device = -5;
    state.end = 4000;
    state.backfill = 1000;
    state.mtime = 1'773'140'400.123456789;
    state.anchor = tokenHistoryDigest("anchor");
    state.complete = true;
    state.thread = tokenHistoryDigest("thread");
    state.parent = tokenHistoryDigest("parent");
    state.created = 795'000'000.5;
    state.identityVerified = true;
    state.events = {
        TokenEvent{4000, 795'000'100.25, tokenHistoryDigest("r"), {5, 1, 2}, {9, 2, 3}, std::nullopt},
        TokenEvent{300, 795'000'000, std::nullopt, {9, 2, 3}, {9, 2, 3}, TokenCounts{4, 1, 0}}};
    TokenFileState bare;
    bare.thread = "t";
    return {{tokenHistoryDigest("/a"), state}, {tokenHistoryDigest("/b"), bare}};
}

TEST(TokenHistoryCacheTest, readsBackWhatItWrote)
{
    const TokenFileStates files = sample();
    const auto decoded = TokenHistoryCache::decode(TokenHistoryCache::encode(root, files), root);
    ASSERT_TRUE(std::holds_alternative<TokenFileStates>(decoded));
    EXPECT_EQ(std::get<TokenFileStates>(decoded), files);
}

TEST(TokenHistoryCacheTest, trustsOnlyAFileWithinItsLimits)
{
    using Edit = std::function<void(Json&)>;
    const std::string key = tokenHistoryDigest("/a");
    const auto event = [&key](Json& cache) -> Json& { return cache["files"][key]["events"][0]; };
    std::string capitals = tokenHistoryDigest("r");
    std::transform(capitals.begin(), capitals.end(), capitals.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    struct Case
    {
        const char* name;
        Edit edit;
        std::optional<Refusal> refusal;
    };
    const Case cases[] = {
        {"as written", [](Json&) {}, std::nullopt},
        {"version 2", [](Json& cache) { cache["version"] = 2; }, Refusal::refused},
        {"another home", [](Json& cache) { cache["root"] = tokenHistoryDigest("/other"); }, Refusal::refused},
        {"largest count", [&](Json& cache) { event(cache)["counts"]["input"] = 10'000'000'000'000; },
         std::nullopt},
        {"count beyond", [&](Json& cache) { event(cache)["counts"]["input"] = 10'000'000'000'001; },
         Refusal::refused},
        {"cached above input",
         [&](Json& cache) {
             event(cache)["last"] = {{"input", 1}, {"output", 0}, {"cached", 2}};
         },
         Refusal::refused},
        {"negative", [&](Json& cache) { event(cache)["cumulative"]["output"] = -1; }, Refusal::refused},
        {"response not a digest", [&](Json& cache) { event(cache)["response"] = "resp_1"; },
         Refusal::refused},
        {"response in capitals", [&](Json& cache) { event(cache)["response"] = capitals; }, Refusal::refused},
        {"response of zeros", [&](Json& cache) { event(cache)["response"] = std::string(64, '0'); },
         Refusal::refused},
        {"usage record with last counts",
         [&](Json& cache) {
             event(cache)["last"] = {{"input", 1}, {"output", 0}, {"cached", 0}};
         },
         Refusal::refused},
        {"offset at end", [&](Json& cache) { event(cache)["offset"] = 4000; }, std::nullopt},
        {"offset beyond end", [&](Json& cache) { event(cache)["offset"] = 4001; }, Refusal::refused},
        {"backfill beyond end", [&](Json& cache) { cache["files"][key]["backfill"] = 4001; },
         Refusal::refused},
        {"null parent", [&](Json& cache) { cache["files"][key]["parent"] = nullptr; }, std::nullopt},
        {"missing anchor", [&](Json& cache) { cache["files"][key].erase("anchor"); }, Refusal::undecodable},
        {"text as a number", [&](Json& cache) { cache["files"][key]["end"] = "4000"; }, Refusal::undecodable},
        // Copies of the state without events: the count of files alone is beyond the limit.
        {"too many files",
         [](Json& cache) {
             const Json bare = cache["files"][tokenHistoryDigest("/b")];
             for (int index = 0; index < 19'999; ++index)
                 cache["files"][std::to_string(index)] = bare;
         },
         Refusal::refused},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        Json cache = parseJson(TokenHistoryCache::encode(root, sample()));
        item.edit(cache);
        const auto decoded = TokenHistoryCache::decode(cache.dump(), root);
        if (item.refusal)
            EXPECT_EQ(std::get_if<Refusal>(&decoded) ? std::optional(std::get<Refusal>(decoded))
                                                     : std::nullopt,
                      item.refusal);
        else
            EXPECT_TRUE(std::holds_alternative<TokenFileStates>(decoded));
    }
    const std::string whole = TokenHistoryCache::encode(root, sample());
    EXPECT_EQ(std::get<Refusal>(TokenHistoryCache::decode(whole.substr(0, whole.size() / 2), root)),
              Refusal::undecodable);
}

// The text handed over in pieces of `size` bytes, so that pieces end inside every kind of token.
std::function<std::string_view()> inPieces(const std::string& text, std::size_t size)
{
    return [&text, size, at = std::size_t{0}]() mutable {
        const std::string_view piece = std::string_view(text).substr(std::min(at, text.size()), size);
        at += size;
        return piece;
    };
}

TEST(TokenHistoryCacheTest, readsTextInPiecesAsItReadsItWhole)
{
    const std::string whole = TokenHistoryCache::encode(root, sample());
    for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{7}, whole.size() - 1}) {
        SCOPED_TRACE(size);
        const auto decoded = TokenHistoryCache::decode(inPieces(whole, size), root);
        ASSERT_TRUE(std::holds_alternative<TokenFileStates>(decoded));
        EXPECT_EQ(std::get<TokenFileStates>(decoded), sample());
    }
    // The library's reader takes a NUL for the end of its input: a whole cache followed by one
    // must still be refused, whether the NUL comes in a piece of its own or after the text's end.
    const std::string afterNul = whole + std::string(1, '\0') + "{";
    for (const std::size_t size : {std::size_t{1}, whole.size()}) {
        SCOPED_TRACE(size);
        const auto decoded = TokenHistoryCache::decode(inPieces(afterNul, size), root);
        ASSERT_TRUE(std::holds_alternative<Refusal>(decoded));
        EXPECT_EQ(std::get<Refusal>(decoded), Refusal::undecodable);
    }
    // A failing read is the reader's to report, not a text that does not decode.
    std::size_t calls = 0;
    const auto failing = [&]() -> std::string_view {
        if (calls++ > 0)
            throw std::runtime_error("read failed");
        return std::string_view(whole).substr(0, 10);
    };
    EXPECT_THROW(TokenHistoryCache::decode(failing, root), std::runtime_error);
}

// Events are decoded as they stream by, before the state members that may follow them; the
// state's own faults still come first, and a repeated member replaces the earlier one.
TEST(TokenHistoryCacheTest, judgesEventsWrittenBeforeTheirState)
{
    using Ordered = nlohmann::ordered_json;
    const std::string key = tokenHistoryDigest("/a");
    struct Case
    {
        const char* name;
        std::function<void(Ordered& state)> edit;
        std::optional<Refusal> refusal;
    };
    const Case cases[] = {
        {"as written", [](Ordered&) {}, std::nullopt},
        {"offset beyond an end read later", [](Ordered& state) { state["events"][0]["offset"] = 4001; },
         Refusal::refused},
        {"state fault before an event fault",
         [](Ordered& state) {
             state["events"][0]["offset"] = 4001;
             state.erase("anchor");
         },
         Refusal::undecodable},
        {"event not an object", [](Ordered& state) { state["events"][1] = 5; }, Refusal::undecodable},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        Ordered cache = Ordered::parse(TokenHistoryCache::encode(root, sample()));
        Ordered& written = cache["files"][key];
        item.edit(written);
        Ordered reordered = Ordered::object();
        reordered["events"] = written["events"];
        for (const auto& [name, value] : written.items())
            reordered[name] = value;
        written = reordered;
        // A first "events" member that would not decode, replaced by the second.
        std::string text = cache.dump();
        const std::string opening = "\"" + key + "\":{";
        text.insert(text.find(opening) + opening.size(), "\"events\":[5,{\"offset\":1}],");
        const auto decoded = TokenHistoryCache::decode(text, root);
        if (item.refusal) {
            ASSERT_TRUE(std::holds_alternative<Refusal>(decoded));
            EXPECT_EQ(std::get<Refusal>(decoded), *item.refusal);
        } else {
            ASSERT_TRUE(std::holds_alternative<TokenFileStates>(decoded));
            EXPECT_EQ(std::get<TokenFileStates>(decoded), sample());
        }
    }
}

// `count` events spread over files of 500, a fifth of them usage records, with positions that
// depend on `variant` so that two caches never agree.
TokenFileStates manyEvents(std::size_t count, int variant)
{
    TokenFileStates files;
    TokenFileState* state = nullptr;
    for (std::size_t index = 0; index < count; ++index) {
        // A digest is slow without optimisation: two per file, not per event.
        if (index % 500 == 0) {
            state = &files[tokenHistoryDigest("/f" + std::to_string(index / 500))];
            state->thread = tokenHistoryDigest(std::to_string(index / 500));
            state->identityVerified = true;
            state->events.reserve(500);
        }
        const auto offset = static_cast<std::int64_t>(index % 500 + 1) * 400;
        state->end = state->backfill = offset + variant;
        const TokenCounts total{static_cast<std::int64_t>(index + 1) * 1000, 300, 200};
        state->events.push_back(TokenEvent{
            offset, 795'000'000.125 + static_cast<double>(index),
            index % 5 == 0 ? std::optional(tokenHistoryDigest(std::to_string(index))) : std::nullopt, total,
            total, TokenCounts{1000, 3, 2}});
    }
    return files;
}

void save(const std::string& path, const TokenFileStates& files)
{
    DurableArchiveWriter::writeStreaming(
        QString::fromStdString(path),
        [&files](const DurableArchiveWriter::Sink& sink) { TokenHistoryCache::encode(root, files, sink); });
}

// Read as the history reads it: streamed, never whole.
std::variant<TokenFileStates, Refusal> loaded(const std::string& path)
{
    std::optional<ArchiveReadStream> stream =
        ArchiveReadStream::open(QString::fromStdString(path), DurableArchiveWriter::maximumSize);
    if (!stream)
        return Refusal::undecodable;
    auto decoded = TokenHistoryCache::decode([&stream] { return stream->next(); }, root);
    stream->finish();
    return decoded;
}

TEST(TokenHistoryCacheTest, streamsACacheAtTheEventCapAndReadsItBackEqual)
{
    const TokenFileStates files = manyEvents(TokenHistoryCache::maximumEvents, 0);
    const std::string whole = TokenHistoryCache::encode(root, files);
    EXPECT_EQ(TokenHistoryCache::encodedSize(root, files), whole.size());
    test::TemporaryDirectory directory;
    const std::string path = directory.file("data/codex-token-history.json");
    save(path, files);
    EXPECT_EQ(test::readFile(path), whole);
    const auto decoded = loaded(path);
    ASSERT_TRUE(std::holds_alternative<TokenFileStates>(decoded));
    EXPECT_EQ(std::get<TokenFileStates>(decoded), files);
}

// A save killed at any point leaves the whole previous cache, or none before the first: never a
// torn file, which a reader would have to rebuild from the logs.
TEST(TokenHistoryCacheTest, aSaveKilledMidwayLeavesTheWholePreviousCache)
{
    test::TemporaryDirectory directory;
    const std::string path = directory.file("codex-token-history.json");
    // Version n differs from the first in every file's offsets, as manyEvents(5'000, n) would;
    // deriving it instead of generating it keeps the writers' time on writing.
    const TokenFileStates first = manyEvents(5'000, 0);
    const auto version = [&first](int n) {
        TokenFileStates states = first;
        for (auto& [digest, state] : states)
            state.end = state.backfill = state.end + n;
        return states;
    };
    int last = -1;
    test::killWritersMidway(
        25, 20261213, [&](int n) { save(path, version(n)); },
        [&](int) {
            if (last < 0 && !std::filesystem::exists(path))
                return;
            // The bytes of a whole encoding of some version, which decode back to it as the
            // round trip at the event cap shows: cheaper than decoding each time, and stricter.
            const std::string text = test::readFile(path);
            const std::string_view end = "\"end\":";
            const std::size_t at = text.find(end);
            ASSERT_NE(at, std::string::npos) << "a torn cache";
            int n = 0;
            ASSERT_EQ(std::from_chars(text.data() + at + end.size(), text.data() + text.size(), n).ec,
                      std::errc())
                << "a torn cache";
            n -= 200'000;
            ASSERT_GE(n, last) << "an older cache came back";
            ASSERT_TRUE(text == TokenHistoryCache::encode(root, version(n))) << "a torn cache";
            last = n;
        });
    // And the reader takes the last one whole.
    const auto decoded = loaded(path);
    ASSERT_TRUE(std::holds_alternative<TokenFileStates>(decoded));
    EXPECT_EQ(std::get<TokenFileStates>(decoded), version(last));
}

} // namespace
} // namespace ferrolune::tokenHistoryCacheTest

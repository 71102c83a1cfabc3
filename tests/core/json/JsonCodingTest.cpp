/*
 * Checks how JSON values become C++ values and back, and which kind of error a bad value gives.
 * Primitive cases pair a JSON text with a stored check, built by one helper for an expected value
 * and by another for an expected error, and one parameterized test runs them. A small enum and a
 * record defined here stand for coded types in the field tests, which cover missing keys, error
 * paths and optional members. Decimals are tested apart, since their digits must survive a round
 * trip unrounded.
 */
#include "core/json/JsonEnum.h"
#include "core/json/JsonRecord.h"
#include "tests/core/json/QStringPrinter.h"

#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <type_traits>

namespace jsonCodingTest {

using namespace ferrolune;

namespace {

using Kind = JsonDecodeError::Kind;

enum class Colour
{
    red,
    darkBlue
};

} // namespace
} // namespace jsonCodingTest

// An explicit specialization has to stand outside jsonCodingTest, so that namespace is closed
// above and opened again below. It must also come before the first use that would instantiate the
// template for Colour.
template <> struct ferrolune::EnumNames<jsonCodingTest::Colour>
{
    // Same order as the enumerators: "red" is at 0 and "darkBlue" at 1. Swapping either side alone
    // would make the names decode to the wrong colour.
    static constexpr std::array<std::string_view, 2> names{"red", "darkBlue"};
};

namespace jsonCodingTest {
namespace {

struct Swatch
{
    Colour colour = Colour::red;
    // May be left out of the JSON, unlike colour, without which decoding throws.
    std::optional<QString> name;

    // One list serves both directions: Self is deduced, so the record may be const when it is
    // written and mutable when it is read.
    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("colour", self.colour);
        field("name", self.name);
    }
};

} // namespace

namespace {

// What decoding JSON as one primitive must give: its value, or the error kind; `outcome`
// says which, for the test's name.
struct PrimitiveCheck
{
    // Holds the decoded type inside the closure, so cases for bool, QString, Colour and others fit
    // in one parameter type.
    std::function<void(const Json&)> run;
    std::string outcome;

    void operator()(const Json& value) const { run(value); }
};

// What decoding `json` as each primitive gives: its value, or the error kind.
struct PrimitiveCase
{
    const char* json;
    PrimitiveCheck check;
};

template <typename T> std::string outcomeText(const T& expected)
{
    // Decided at compile time, so rawValue is instantiated for enums alone; Colour::darkBlue then
    // shows as "darkBlue" in the test's name.
    if constexpr (std::is_enum_v<T>)
        return std::string(rawValue(expected));
    else
        return testing::PrintToString(expected);
}

// The expected value is captured by copy, since the check runs long after this call has returned.
// A decoding error is not caught here and fails the test as an unexpected exception.
template <typename T> PrimitiveCheck gives(T expected)
{
    return {[expected](const Json& value) { EXPECT_EQ(decodeJson<T>(value), expected); },
            "gives " + outcomeText(expected)};
}

const char* kindName(Kind kind)
{
    // Indexed by the number of the kind, so the names must keep the order of the Kind enumerators,
    // and a new kind needs its name here.
    constexpr const char* names[] = {"malformed", "missingKey", "wrongType", "unknownCase", "invalidValue"};
    return names[static_cast<int>(kind)];
}

// Passes only when decoding throws a JsonDecodeError of exactly this kind. An exception of another
// type is not caught and fails the test too.
template <typename T> PrimitiveCheck fails(Kind kind)
{
    return {[kind](const Json& value) {
                try {
                    decodeJson<T>(value);
                    ADD_FAILURE() << "decoded";
                } catch (const JsonDecodeError& error) {
                    EXPECT_EQ(error.kind(), kind);
                }
            },
            std::string("fails ") + kindName(kind)};
}

// Test names show the JSON text and the outcome; the default printer would show bytes.
void PrintTo(const PrimitiveCase& c, std::ostream* out)
{
    *out << c.json << ' ' << c.check.outcome;
}

class PrimitiveCodingTest : public testing::TestWithParam<PrimitiveCase>
{};

TEST_P(PrimitiveCodingTest, DecodesOnlyItsOwnJsonType)
{
    SCOPED_TRACE(GetParam().json);
    // The text is parsed before the check runs, so each case has to be valid JSON; only the step
    // from the parsed value to the C++ type may fail.
    GetParam().check(parseJson(GetParam().json));
}

// The kinds differ by what is wrong. "5.5" read as an integer is a number, so its type fits and
// its value does not: invalidValue. "true" is no number at all: wrongType. An unlisted string for
// an enum is unknownCase. Integer limits are tried on both sides, as with 9223372036854775807,
// taken, and 9223372036854775808, refused. The form ending in .0 would round up to 2^63 as a
// double and no longer fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrimitiveCodingTest,
    testing::Values(
        PrimitiveCase{"true", gives<bool>(true)}, PrimitiveCase{"1", fails<bool>(Kind::wrongType)},
        PrimitiveCase{"\"true\"", fails<bool>(Kind::wrongType)},
        PrimitiveCase{"\"a\"", gives<QString>(QStringLiteral("a"))},
        PrimitiveCase{"\"\u00e9\"", gives<QString>(QStringLiteral("\u00e9"))},
        // A leading byte-order mark is a character of the stored text, escaped or raw.
        PrimitiveCase{"\"\\uFEFFT\"", gives<QString>(QStringLiteral("\uFEFFT"))},
        PrimitiveCase{"\"\xEF\xBB\xBFT\"", gives<QString>(QStringLiteral("\uFEFFT"))},
        PrimitiveCase{"5", fails<QString>(Kind::wrongType)},
        PrimitiveCase{"null", fails<QString>(Kind::wrongType)}, PrimitiveCase{"5", gives<double>(5.0)},
        PrimitiveCase{"-2.25", gives<double>(-2.25)}, PrimitiveCase{"1e-400", gives<double>(0.0)},
        PrimitiveCase{"0.1000000000000000000000001", gives<double>(0.1)},
        PrimitiveCase{"false", fails<double>(Kind::wrongType)},
        PrimitiveCase{"\"5\"", fails<double>(Kind::wrongType)}, PrimitiveCase{"5.0", gives<std::int64_t>(5)},
        PrimitiveCase{"-7", gives<std::int64_t>(-7)},
        PrimitiveCase{"9223372036854775807", gives<std::int64_t>(INT64_MAX)},
        PrimitiveCase{"9223372036854775808", fails<std::int64_t>(Kind::invalidValue)},
        PrimitiveCase{"5.5", fails<std::int64_t>(Kind::invalidValue)},
        PrimitiveCase{"true", fails<std::int64_t>(Kind::wrongType)},
        PrimitiveCase{"-9223372036854775808", gives<std::int64_t>(INT64_MIN)},
        PrimitiveCase{"-9223372036854775809", fails<std::int64_t>(Kind::invalidValue)},
        PrimitiveCase{"18446744073709551615", gives<std::uint64_t>(UINT64_MAX)},
        PrimitiveCase{"18446744073709551616", fails<std::uint64_t>(Kind::invalidValue)},
        PrimitiveCase{"-1", fails<std::uint64_t>(Kind::invalidValue)},
        PrimitiveCase{"2147483648", fails<int>(Kind::invalidValue)}, PrimitiveCase{"-3e0", gives<int>(-3)},
        PrimitiveCase{"1e3", gives<qint64>(1000)},
        // Read from the number's text, not from a double that rounds it.
        PrimitiveCase{"9223372036854775807.0", gives<std::int64_t>(INT64_MAX)},
        PrimitiveCase{"12345678901234567890123", fails<std::int64_t>(Kind::invalidValue)},
        PrimitiveCase{"1e20", fails<std::int64_t>(Kind::invalidValue)},
        PrimitiveCase{"\"red\"", gives<Colour>(Colour::red)},
        PrimitiveCase{"\"darkBlue\"", gives<Colour>(Colour::darkBlue)},
        PrimitiveCase{"\"Red\"", fails<Colour>(Kind::unknownCase)},
        PrimitiveCase{"\"\"", fails<Colour>(Kind::unknownCase)},
        PrimitiveCase{"0", fails<Colour>(Kind::wrongType)},
        PrimitiveCase{"[1,2]", gives<QList<std::int64_t>>({1, 2})},
        PrimitiveCase{"[1,null]", fails<QList<std::int64_t>>(Kind::wrongType)},
        PrimitiveCase{"{}", fails<QList<std::int64_t>>(Kind::wrongType)}));

TEST(JsonFieldTest, MissingNullAndWrongTypeAreToldApart)
{
    const Json object = parseJson(R"({"present":"x","empty":null,"number":3,"extra":true})");
    EXPECT_EQ(requiredField<QString>(object, "present"), QStringLiteral("x"));
    EXPECT_EQ(optionalField<QString>(object, "empty"), std::nullopt);
    EXPECT_EQ(optionalField<QString>(object, "absent"), std::nullopt);

    // Gives the kind of error a read throws, or nullopt when it throws none, which then differs
    // from the expected kind and fails the comparison.
    const auto kindOf = [&](const std::function<void()>& read) -> std::optional<Kind> {
        try {
            read();
        } catch (const JsonDecodeError& error) {
            return error.kind();
        }
        return std::nullopt;
    };
    EXPECT_EQ(kindOf([&] { requiredField<QString>(object, "absent"); }), Kind::missingKey);
    // The key is there but holds null, so a required field reports the type and not a missing key.
    EXPECT_EQ(kindOf([&] { requiredField<QString>(object, "empty"); }), Kind::wrongType);
    EXPECT_EQ(kindOf([&] { requiredField<QString>(object, "number"); }), Kind::wrongType);
    // An optional field that is present must still have its type.
    EXPECT_EQ(kindOf([&] { optionalField<QString>(object, "number"); }), Kind::wrongType);
    // Looking for a key in an array is an error of type, not of absence.
    EXPECT_EQ(kindOf([&] { requiredField<QString>(parseJson("[]"), "present"); }), Kind::wrongType);
}

TEST(JsonFieldTest, ErrorsNameWhereTheyLie)
{
    // The first swatch is good and the second is not, so the path has to carry the index of the
    // failing element.
    const Json object = parseJson(R"({"swatches":[{"colour":"red"},{"colour":"blue"}]})");
    try {
        requiredField<QList<Swatch>>(object, "swatches");
        FAIL() << "decoded";
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.kind(), Kind::unknownCase);
        // Keys and zero-based array indices from the root down, joined by dots: the second swatch
        // is 1.
        EXPECT_EQ(error.path(), "swatches.1.colour");
    }
}

TEST(JsonFieldTest, RecordsAreCodedByTheirFieldList)
{
    // The empty name leaves no key behind, not even a null.
    EXPECT_EQ(dumpJson(encodeJson(Swatch{Colour::darkBlue, std::nullopt})), R"({"colour":"darkBlue"})");
    // The unknown key "shade" is ignored, so a record can be read from JSON that holds more than
    // its fields.
    const Swatch named = decodeJsonText<Swatch>(R"({"colour":"red","name":"rose","shade":4})");
    EXPECT_EQ(named.name, QStringLiteral("rose"));
    EXPECT_THROW(decodeJsonText<Swatch>(R"({"name":"rose"})"), JsonDecodeError);
    EXPECT_THROW(decodeJsonText<Swatch>(R"([])"), JsonDecodeError);
}

TEST(JsonFieldTest, OptionalFieldsAreWrittenOnlyWhenPresent)
{
    Json object = Json::object();
    writeOptionalField(object, "absent", std::optional<QString>());
    writeOptionalField(object, "present", std::optional<QString>(QStringLiteral("x")));
    EXPECT_EQ(dumpJson(object), R"({"present":"x"})");
}

TEST(JsonFieldTest, NonFiniteNumbersAreNotWritten)
{
    Json object = Json::object();
    // JSON has no spelling for NaN or infinity, so writing throws instead of producing text that
    // no parser would take.
    EXPECT_THROW(writeField(object, "at", std::nan("")), JsonEncodeError);
    EXPECT_THROW(writeField(object, "at", HUGE_VAL), JsonEncodeError);
}

struct DecimalCase
{
    const char* json;
    // The digits the decoded Decimal must report, in plain notation without trailing zeros.
    const char* text;
    // The number as it must appear when encoded and dumped again.
    const char* written;
};

void PrintTo(const DecimalCase& c, std::ostream* out)
{
    *out << c.json;
}

class DecimalCodingTest : public testing::TestWithParam<DecimalCase>
{};

TEST_P(DecimalCodingTest, KeepsTheNumberExactly)
{
    const auto& [json, text, written] = GetParam();
    const Decimal value = decodeJson<Decimal>(parseJson(json));
    EXPECT_EQ(value.text(), text);
    const Json encoded = encodeJson(value);
    EXPECT_EQ(dumpJson(encoded), written);
    // Once through text and, below, once straight from the encoded value: the decoder has to
    // accept a number that was never parsed from text as well.
    EXPECT_EQ(decodeJson<Decimal>(parseJson(dumpJson(encoded))), value);
    EXPECT_EQ(decodeJson<Decimal>(encoded), value);
}

// Trailing zeros and exponents are normalized: 12.50 becomes 12.5 and 1e2 becomes 100. The long
// ones show that no double or 64-bit integer lies in between: 98765432109876543210 is above the
// largest unsigned 64-bit value, and 0.30000000000000004441 has more digits than a double can
// keep.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalCodingTest,
    testing::Values(
        DecimalCase{"12.5", "12.5", "12.5"}, DecimalCase{"12.50", "12.5", "12.5"}, DecimalCase{"3", "3", "3"},
        DecimalCase{"-0.1", "-0.1", "-0.1"}, DecimalCase{"1e2", "100", "100"},
        DecimalCase{"123456789012.34567890123", "123456789012.34567890123", "123456789012.34567890123"},
        DecimalCase{"98765432109876543210", "98765432109876543210", "98765432109876543210"},
        DecimalCase{"0.30000000000000004441", "0.30000000000000004441", "0.30000000000000004441"}));

TEST(DecimalCodingTest, RefusesWhatIsNoDecimal)
{
    // A quoted number stays a string and is not converted. The last text has 39 digits, more than
    // a Decimal takes, and it is refused rather than rounded.
    for (const char* json :
         {"\"12.5\"", "true", "null", "1e400", "123456789012345678901234567890123456789"}) {
        SCOPED_TRACE(json);
        // Parsing stands inside the expectation, so a refusal by the parser counts as much as one
        // by the decoder.
        EXPECT_THROW(decodeJson<Decimal>(parseJson(json)), JsonDecodeError);
    }
}

} // namespace

} // namespace jsonCodingTest

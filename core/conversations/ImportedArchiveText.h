#pragma once

#include "core/json/JsonLimits.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ferrolune {

// The JSON text of imported-conversations.json, walked once from the front without building
// values. It accepts what parseJson accepts, and also what the JSON grammar allows beyond it:
// numbers past a double's range and escapes of lone surrogates. The archive keeps what it does not
// read as the text it was, so neither may make the rest unreadable. Every method throws Malformed
// for text that is not JSON.
class ImportedArchiveText final
{
public:
    struct Malformed
    {};

    // parseJson's nesting limit.
    static constexpr std::size_t maximumDepth = JsonLimits::depth;

    explicit ImportedArchiveText(std::string_view text);

    std::size_t at() const { return m_at; }
    // The text from `begin` to where the walk stands.
    std::string_view since(std::size_t begin) const { return m_text.substr(begin, m_at - begin); }

    // The next byte after white space, which the walk then stands at; 0 at the end.
    char peek();
    // Steps over `c` after white space; false when something else comes.
    bool consume(char c);
    void expect(char c);
    // Checks that nothing but white space follows.
    void end();

    // Steps over the string that starts here, unescaped into `decoded` when given. False when it
    // escapes a lone surrogate, which is no character: `decoded` then holds it as the three bytes
    // UTF-8 would give its code point, so that it differs from every text and sorts in its place.
    bool string(std::string* decoded);
    // Steps over the value that starts here, whatever it holds; a container in it is `depth`
    // deep (the document's own value is 1).
    void skipValue(std::size_t depth);

    // Steps over the object that starts here, calling member(key, keyToken) where each value
    // starts; member steps over that value.
    template <typename Member> void members(std::size_t depth, Member&& member)
    {
        enter(depth);
        if (consume('}'))
            return;
        do {
            if (peek() != '"')
                fail();
            const std::size_t keyBegin = m_at;
            std::string key;
            string(&key);
            const std::string_view keyToken = since(keyBegin);
            expect(':');
            peek();
            member(key, keyToken);
        } while (consume(','));
        expect('}');
    }

    // Steps over the array that starts here, calling element() where each element starts;
    // element steps over it.
    template <typename Element> void elements(std::size_t depth, Element&& element)
    {
        enter(depth);
        if (consume(']'))
            return;
        do {
            peek();
            element();
        } while (consume(','));
        expect(']');
    }

    // The members of a text of `"key":value` joined by commas, each as its key unescaped (a view
    // of `members` where the key holds no escape, else of `scratch`), its key's text and its
    // value's text. The text must be one these members were kept as.
    class MemberCursor
    {
    public:
        explicit MemberCursor(std::string_view members);
        bool valid() const { return !m_keyToken.empty(); }
        std::string_view key() const { return m_key; }
        std::string_view keyToken() const { return m_keyToken; }
        std::string_view value() const { return m_value; }
        void next();

    private:
        std::string_view m_rest;
        std::string m_scratch;
        std::string_view m_key;
        std::string_view m_keyToken;
        std::string_view m_value;
    };

private:
    [[noreturn]] static void fail() { throw Malformed{}; }
    // Steps into the container that starts here.
    void enter(std::size_t depth);
    void scalar();
    // False for the escape of a lone surrogate.
    bool escape(std::string* decoded);
    unsigned hexQuad();

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace ferrolune

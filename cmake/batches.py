"""Puts the sources of each target into batches for a unity build.

Input lines: target, tab, source path, and for a test program a tab and "strict". Output lines:
target, tab, batch number, tab, source path. Two sources share a batch only if neither names what
the other keeps to itself: a name in an anonymous namespace, a static or constant at namespace
scope, or a macro. Otherwise one would redefine, shadow or change the meaning of the other's name
once both are one translation unit. A test program's sources keep every name they declare at
namespace scope, functions included, so that no helper overload captures another source's calls,
and never joins a batch when it holds a Qt object. Any source joins a batch only if it has every
using-directive of the sources before it: a library's `using namespace detail;` would otherwise
let a later source's call find a better overload in `detail`. A using-enum outside functions and
types counts as a directive. A using-declaration outside functions and types (`using
detail::pick;`) would add to a later source's overloads in the same way: another source naming
`pick` joins its batch only if it makes the same declarations of `pick` in the same namespace. What
a test source declares or directs inside a namespace that no other source of its program names
stays its own: no other source can see it.

So a test source keeps its helpers and tests in a namespace named after its file. What the language
needs elsewhere stays there, and is judged like any other name:
- `PrintTo` for a library type stands in that type's namespace, where GoogleTest finds it by the
  argument's type; two sources with printers (or one with a printer and one naming `PrintTo`) are
  kept apart.
- A specialization such as `template <> struct ferrolune::EnumNames<…>` stands in its template's
  namespace; the source shares a batch only with sources that do not name `ferrolune`.
- `Q_IMPORT_QML_PLUGIN(X)` stands at file scope and defines a class and a static named after X;
  two sources importing the same plugin are kept apart.
- `extern char** environ;` stands at file scope; the same declaration twice is harmless, so it
  keeps no name.
tests/cmake/batches_test.py shows on small made-up sources which pairs may share a batch.
"""

import re
import sys

COMMENT_OR_LITERAL = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"(?P<delimiter>[^(\s]*)\(.*?\)(?P=delimiter)"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
    re.S)
TEMPLATE_HEAD = re.compile(r"^template\s*<")
TYPE = re.compile(r"^(?:\[\[[^\]]*\]\]\s*)?(?:struct|class|union|enum(?:\s+(?:class|struct))?)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)")
DECLARED = re.compile(r"(\w+)\s*(?:\(|=|\{|\[|;|$)")
INTERNAL = re.compile(r"^(?:static|constexpr|const|inline\s+constexpr)\b")
PLUGIN_IMPORT = re.compile(r"\bQ_IMPORT(?:_QML)?_PLUGIN\s*\(\s*(\w+)\s*\)")
KEYWORDS = {"operator", "return", "const", "constexpr", "static", "inline", "auto", "void", "int", "bool", "for", "if",
            "while", "switch", "sizeof", "decltype", "noexcept", "new", "delete", "throw", "co_await", "co_return"}


def strip_template_head(statement):
    """The statement without a leading template<...> head."""
    while TEMPLATE_HEAD.match(statement):
        depth = 0
        for index, character in enumerate(statement):
            if character == "<":
                depth += 1
            elif character == ">":
                depth -= 1
                if depth == 0:
                    statement = statement[index + 1:].lstrip()
                    break
        else:
            return statement
    return statement


def declared(statement):
    """The name a namespace-scope statement declares, and whether it is a variable; or None."""
    statement = strip_template_head(" ".join(statement.split()))
    match = TYPE.match(statement)
    if match:
        return match.group(1), "type"
    # Aliases are judged apart, wherever they stand (see kept_names).
    if statement.startswith(("using ", "namespace ", "friend ", "static_assert", "extern ")):
        return None
    parenthesis, equals = statement.find("("), statement.find("=")
    function = parenthesis >= 0 and (equals < 0 or parenthesis < equals)
    match = DECLARED.search(statement[:parenthesis + 1] if function else statement)
    # Names in capitals are macros called at namespace scope (TEST, Q_DECLARE_METATYPE).
    if not match or match.group(1) in KEYWORDS or re.fullmatch(r"[A-Z0-9_]+", match.group(1)):
        return None
    return match.group(1), "function" if function else "variable"


def strip(text):
    """`text` without comments, literals and preprocessor lines."""
    text = COMMENT_OR_LITERAL.sub(" ", text)
    return re.sub(r"^\s*#[^\n]*(?:\\\n[^\n]*)*", " ", text, flags=re.M)


def opened_namespaces(text):
    """Every name of a namespace `text` opens, each part of a nested name apart."""
    found = set()
    for match in re.finditer(r"\bnamespace\s+([\w:]+)\s*\{", strip(text)):
        found |= set(match.group(1).split("::"))
    return found


def kept_names(text, strict=False, private=frozenset()):
    """Names `text` keeps to itself: those no other source of its batch may mention (macros,
    variables, types) and those no other source of its batch may declare (functions, and aliases
    as name=type); and every identifier it mentions. Nothing declared inside a namespace named in
    `private` counts."""
    macros = set(re.findall(r"^\s*#\s*define\s+(\w+)", text, re.M))
    # A plugin import defines names of its own after the plugin's.
    macros |= set(PLUGIN_IMPORT.findall(strip(text)))
    functions = set()

    def keep(statement):
        if "private" in scopes:
            return
        found = declared(statement)
        if found:
            (functions if found[1] == "function" and not strict else kept).add(found[0])

    text = strip(text)
    tokens = set(re.findall(r"[A-Za-z_]\w*", text))
    kept = set(macros)
    # Each open brace is a namespace (anonymous or named) or anything else.
    scopes = []
    others = 0
    statement_start = 0
    # (position, scope) from each brace on: inside a function or type, an anonymous namespace or
    # a named one.
    scope_changes = []
    previous = None

    def scope():
        return ("local" if others else "private" if "private" in scopes else
                "anonymous" if "anonymous" in scopes else "named")

    for match in re.finditer(r"[{};]", text):
        if previous is not None:
            scope_changes.append((previous, scope()))
        index, character = match.start(), match.group()
        previous = index if character != ";" else None
        if character == "{":
            before = text[statement_start:index]
            if others == 0 and re.search(r"\bnamespace\s*$", before):
                scopes.append("anonymous")
                statement_start = index + 1
                continue
            named = re.search(r"\bnamespace\s+([\w:]+)\s*$", before) if others == 0 else None
            if named:
                scopes.append("private" if set(named.group(1).split("::")) & private else "named")
                statement_start = index + 1
                continue
            if others == 0:
                statement = before.strip()
                if strict or "anonymous" in scopes or INTERNAL.match(statement):
                    keep(statement)
            scopes.append("other")
            others += 1
        elif character == "}":
            if scopes and scopes.pop() == "other":
                others -= 1
            if others == 0:
                statement_start = index + 1
        elif others == 0:
            statement = text[statement_start:index].strip()
            if strict or "anonymous" in scopes or INTERNAL.match(statement):
                keep(statement)
            statement_start = index + 1
    if previous is not None:
        scope_changes.append((previous, scope()))
    # Aliases count wherever they stand, with their scope: in clang's eyes one shadows another of
    # its name in an enclosing scope (a function's, the namespace's around an anonymous one).
    def scope_at(position):
        kind = "named"
        for change, scope in scope_changes:
            if change > position:
                break
            kind = scope
        return kind

    for match in re.finditer(r"\busing\s+(\w+)\s*=\s*([^;]*);", text):
        kind = scope_at(match.start())
        if kind == "private":
            continue
        functions.add(match.group(1) + "=" + " ".join(match.group(2).split()) + "@" + kind)
        if strict and kind != "local":
            kept.add(match.group(1))
    return kept, functions, tokens


def namespace_scopes(text, pattern, private):
    """Each match of `pattern` in `text` (without comments and literals) with where it stands: the
    names of the namespaces around it ("" for an anonymous one), or None inside a function or type
    or inside a namespace named in `private`."""
    text = COMMENT_OR_LITERAL.sub(" ", text)
    scopes = []
    for match in re.finditer(r"[{}]|" + pattern, text):
        if match.group() == "{":
            head = re.search(r"\bnamespace(\s+[\w:]+)?\s*$", text[max(0, match.start() - 200):match.start()])
            names = head.group(1).strip().split("::") if head and head.group(1) else [""] if head else None
            scopes.append(names if names is None or not set(names) & private else None)
        elif match.group() == "}":
            if scopes:
                scopes.pop()
        else:
            yield match, None if None in scopes else "::".join(name for names in scopes for name in names)


def declarations(text, private=frozenset()):
    """What the using-declarations of `text` at namespace scope bring in, each as name=what@where:
    a later source of the batch that names it would find it, a better overload say, where alone it
    would not. One inside a function or type, or inside a namespace named in `private`, reaches no
    other source."""
    found = set()
    pattern = r"\busing\s+(?!namespace\b|enum\b)([\w:\s,<>~]+?)\s*;"
    for match, where in namespace_scopes(text, pattern, private):
        if where is None:
            continue
        for part in match.group(1).split(","):
            what = re.sub(r"^typename\s+|\s+", "", part.strip())
            if "::" in what:
                name = re.match(r"~?\w*", what.rsplit("::", 1)[1]).group().lstrip("~")
                found.add(f"{name}={what}@{where}")
    return frozenset(found)


def declarations_agree(declared, tokens, other_declared):
    """Whether a source that declares `declared` leaves alone one that mentions `tokens` and
    declares `other_declared`: every name it brings in that the other names, the other brings in
    alike."""
    for name in {entry.split("=")[0] for entry in declared} & tokens:
        mine = {entry for entry in declared if entry.startswith(name + "=")}
        if mine != {entry for entry in other_declared if entry.startswith(name + "=")}:
            return False
    return True


def directives(text, private=frozenset()):
    """The using-directives of `text`, each with where it stands: at file scope, in a named
    namespace or in a function or type. One reaches the later sources of a batch from where it
    stands, so two of one name count as the same only where they stand alike. One inside a
    namespace named in `private` reaches no other source. A using-enum outside functions and types
    counts as one: it brings in names (the enumerators) the text does not spell."""
    text = COMMENT_OR_LITERAL.sub(" ", text)
    found = set()
    scopes = []
    for match in re.finditer(r"[{}]|\busing\s+(namespace|enum)\s+([\w:\s]+);", text):
        if match.group() == "{":
            # An anonymous namespace's directive reaches the whole file, as one outside it does.
            head = re.search(r"\bnamespace(\s+[\w:]+)?\s*$", text[max(0, match.start() - 200):match.start()])
            scopes.append("local" if not head else "anonymous" if not head.group(1) else
                          "private" if set(head.group(1).strip().split("::")) & private else "namespace")
        elif match.group() == "}":
            if scopes:
                scopes.pop()
        elif "private" not in scopes:
            where = "local" if "local" in scopes else "namespace" if "namespace" in scopes else "file"
            if match.group(1) == "enum" and where != "local":
                found.add(where + " enum " + " ".join(match.group(2).split()))
            elif match.group(1) == "namespace":
                found.add(where + " " + " ".join(match.group(2).split()))
    return frozenset(found)


def fits(kept, declared, tokens, batch_kept, batch_declared, batch_tokens):
    """Whether a source's names leave a batch's names alone, and the other way round. Two aliases
    of one name may meet only as the same alias in the same kind of namespace scope, or both
    inside functions."""
    def split(names):
        aliases = {name for name in names if "=" in name}
        return {name.split("=")[0] for name in names}, {name.split("=")[0] for name in names - aliases}, aliases

    names, functions, aliases = split(declared)
    batch_names, batch_functions, batch_aliases = split(batch_declared)
    for alias in aliases:
        for other in batch_aliases:
            if alias.split("=")[0] == other.split("=")[0] and alias != other and not (
                    alias.endswith("@local") and other.endswith("@local")):
                return False
    return not (kept & batch_tokens or batch_kept & tokens or names & batch_kept or batch_names & kept
                or functions & batch_names or batch_functions & names)


def main():
    _, listing, output, size = sys.argv
    size = int(size)
    targets = {}
    strict_targets = set()
    for line in open(listing, encoding="utf-8"):
        target, source, *flags = line.rstrip("\n").split("\t")
        targets.setdefault(target, []).append(source)
        if "strict" in flags:
            strict_targets.add(target)
    lines = []
    for target, sources in targets.items():
        strict = target in strict_targets
        batches = []  # [sources, kept, functions, tokens, directives, [(declarations, tokens)]]
        texts = {source: open(source, encoding="utf-8").read() for source in sources}
        # A namespace a test source opens and no other source of its program names is its own.
        owned = {source: set() for source in sources}
        if strict:
            mentioned = {source: set(re.findall(r"[A-Za-z_]\w*", strip(text))) for source, text in texts.items()}
            for source, text in texts.items():
                owned[source] = {name for name in opened_namespaces(text)
                                 if not any(name in mentioned[other] for other in sources if other != source)}
        scanned = []
        for source in sources:
            text, private = texts[source], frozenset(owned[source])
            scanned.append((source, *kept_names(text, strict, private), directives(text, private),
                            declarations(text, private), strict and "Q_OBJECT" in text))
        # Fewest using-directives first: a source joins a batch only if it has every directive the
        # sources before it brought in, so none of theirs changes what its names mean.
        scanned.sort(key=lambda entry: len(entry[4]))
        for source, kept, functions, tokens, using, declared, alone in scanned:
            for batch in [] if alone else batches:
                if len(batch[0]) < size and batch[4] is not None and batch[4] <= using and fits(
                        kept, functions, tokens, *batch[1:4]) and all(
                        declarations_agree(declared, other[1], other[0]) and
                        declarations_agree(other[0], tokens, declared) for other in batch[5]):
                    break
            else:
                # A source that must stay alone gets a batch nothing else matches.
                batch = [[], set(), set(), set(), None if alone else frozenset(), []]
                batches.append(batch)
            batch[0].append(source)
            batch[1] |= kept
            batch[2] |= functions
            batch[3] |= tokens
            if batch[4] is not None:
                batch[4] |= using
            batch[5].append((declared, tokens))
        for number, batch in enumerate(batches):
            lines.extend(f"{target}\t{number}\t{source}\n" for source in batch[0])
    with open(output, "w", encoding="utf-8") as file:
        file.writelines(lines)


if __name__ == "__main__":
    main()

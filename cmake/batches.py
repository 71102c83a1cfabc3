"""Puts the sources of each target into batches for a unity build.

Input lines: target, tab, source path, and for a target under tests/ a tab and "tests". Output
lines: target, tab, batch number, tab, source path.

What a batch may not change is held by rules the compiler's parse checks (scripts/unity-rules): no
using-directive or using-declaration at namespace scope, no inline namespace, every function with
external linkage declared before its definition, and a test source's names in a namespace named
after its file, which no other source opens. So a test source (under tests/, without a header of
its own name) shares a batch with any other, in order, up to the size; two of one file name, whose
own namespaces would be one, never share.

A library source (and a test support source, the one with a header of its own name) keeps its
helpers in an anonymous namespace of the namespace its header declares: its definitions of that
header's members look their helpers up there, so they cannot move to a namespace of the file's own
without naming each use. Those sources share a batch only if neither names what the other keeps to
itself: a name in an anonymous namespace, a static or constant at namespace scope, an alias, or a
macro. Otherwise one would redefine, shadow or capture the other's name once both are one
translation unit. Test sources and support sources never share a batch.
tests/cmake/batches_test.py shows which pairs may share a batch.
"""

import os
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


def test_source(source):
    """Whether `source` of a target under tests/ is a test source (no header of its own name)."""
    return not os.path.exists(os.path.splitext(source)[0] + ".h")


def in_order(sources, size):
    """Test sources in batches by order and size; two of one file name in different batches."""
    batches = []
    for source in sorted(sources):
        name = os.path.basename(source)
        if not batches or len(batches[-1]) >= size or any(os.path.basename(other) == name for other in batches[-1]):
            batches.append([])
        batches[-1].append(source)
    return batches


def by_names(sources, size):
    """Library or support sources in batches that keep each one's own names apart."""
    batches = []  # [sources, kept, functions, tokens]
    for source in sources:
        kept, functions, tokens = kept_names(open(source, encoding="utf-8").read())
        for batch in batches:
            if len(batch[0]) < size and fits(kept, functions, tokens, *batch[1:4]):
                break
        else:
            batch = [[], set(), set(), set()]
            batches.append(batch)
        batch[0].append(source)
        batch[1] |= kept
        batch[2] |= functions
        batch[3] |= tokens
    return [batch[0] for batch in batches]


def main():
    _, listing, output, size = sys.argv
    size = int(size)
    targets = {}
    test_targets = set()
    for line in open(listing, encoding="utf-8"):
        target, source, *flags = line.rstrip("\n").split("\t")
        targets.setdefault(target, []).append(source)
        if "tests" in flags:
            test_targets.add(target)
    lines = []
    for target, sources in targets.items():
        tests = [source for source in sources if target in test_targets and test_source(source)]
        others = [source for source in sources if source not in tests]
        for number, batch in enumerate(in_order(tests, size) + by_names(others, size)):
            lines.extend(f"{target}\t{number}\t{source}\n" for source in batch)
    with open(output, "w", encoding="utf-8") as file:
        file.writelines(lines)


if __name__ == "__main__":
    main()

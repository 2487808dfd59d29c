#!/usr/bin/env python3
"""Keeps the README and docs/ true to the tree (CI's "docs check" stage, `make check-docs`).

  scripts/check-docs.py [--build DIR] [--write]

- Every `sh` code block of README.md and docs/*.md runs, as one bash script from the source tree, with
  HOME and the XDG folders in a scratch folder; a non-zero exit fails. Make targets run as `make -n`
  (what they would do, not the hours they take) and the game as `--help` or a few frames under Xvfb.
  A `ctest` line lists the tests it names (there must be one) instead of running them, and a test
  script of tests/ (minutes of play) is read for its syntax with the files it names checked. Blocks
  marked `text` are not commands.
- Every file path the README names (in backticks or links) exists in the tree, or in data/base for data
  paths.
- README lines are at most 120 characters.
- The README's table of every feature equals engine/core/FeatureNames.cpp (--write rewrites it), and the
  README's other feature names are known ones.
- data/docs/modding.md, the copy the game's "Modding guide" opens, equals docs/modding.md.
- docs/ARCHITECTURE.md names every folder under engine/, game/ and host/, and its block of arrows has a
  line for every folder scripts/include-rules.txt gives a rule.
- The XML examples "From `data/...`" show that file's nodes and values; a block's `sed` edit of a data
  file finds what it replaces.
- docs/campaign.md has a row for every mission of data/base/kvorn/missions.xml, with its stage file.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FEATURES_BEGIN = "<!-- features table: scripts/check-docs.py keeps it equal to engine/core/FeatureNames.cpp -->"
FEATURES_END = "<!-- end of features table -->"
BLOCK_SECONDS = 120

problems = []


def problem(text):
    problems.append(text)
    print("check-docs: " + text, file=sys.stderr)


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def documents():
    names = ["README.md"] + sorted("docs/" + n for n in os.listdir(os.path.join(ROOT, "docs")) if n.endswith(".md"))
    return [(n, read(n)) for n in names]


def code_blocks(text):
    """(language, first line number, lines) of each fenced block."""
    blocks, lines = [], text.split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^```(\w*)\s*$", lines[i])
        if not m:
            i += 1
            continue
        start, body = i + 1, []
        i += 1
        while i < len(lines) and not lines[i].startswith("```"):
            body.append(lines[i])
            i += 1
        blocks.append((m.group(1), start + 1, body))
        i += 1
    return blocks


def rewrite(line, build):
    """The headless, cheap form of one command line."""
    stripped = line.strip()
    if not stripped or stripped.startswith("#"):
        return line
    words = stripped.split()
    # Leading VAR=value assignments stay in front.
    k = 0
    while k < len(words) and re.match(r"^[A-Z_][A-Z0-9_]*=", words[k]):
        k += 1
    head = words[k] if k < len(words) else ""
    prefix, rest = " ".join(words[:k]), " ".join(words[k:])
    if head == "make" and "-n" not in words[k + 1:]:
        rest = "make -n " + " ".join(words[k + 1:])
    rest = re.sub(r"(^|\s)build/", lambda m: m.group(1) + build + "/", rest)
    rest = re.sub(r"--test-dir build(\s|$)", lambda m: "--test-dir " + build + m.group(1), rest)
    # A test run by name: listed, not run (the named tests must exist; some play for minutes).
    if head == "ctest" and "-N" not in words[k + 1:]:
        rest = "ctest -N " + rest[len("ctest "):] + " | grep -q 'Total Tests: [1-9]'"
    # The test scripts that play every mission (minutes of play): their text is read, and the files the
    # command names exist.
    if re.match(r"^tests/\S+\.sh$", head):
        named = [w for w in rest.split()[1:] if "/" in w]
        rest = "sh -n " + rest.split()[0] + "".join(" && test -e " + w for w in named)
    if re.match(r"^\S*/kvorn(\s|$)", rest) and "--help" not in rest:
        rest = "xvfb-run -a -s '-screen 0 1280x720x24' " + rest + " --frames 3 --unattended --features NO_SOUND"
    return (prefix + " " + rest).strip()


def run_blocks(build, scratch):
    env = dict(os.environ)
    home = os.path.join(scratch, "home")
    os.makedirs(home, exist_ok=True)
    env.update({"HOME": home, "XDG_DATA_HOME": os.path.join(home, "share"),
                "XDG_STATE_HOME": os.path.join(home, "state"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
                "PATH": os.path.join(ROOT, "tests/support/xvfb") + os.pathsep + env.get("PATH", "")})
    ran = skipped = 0
    for name, text in documents():
        for language, line, body in code_blocks(text):
            if language != "sh":
                skipped += language in ("text", "console")
                continue
            script = "set -euo pipefail\n" + "\n".join(rewrite(l, build) for l in body) + "\n"
            try:
                done = subprocess.run(["bash", "-c", script], cwd=ROOT, env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, timeout=BLOCK_SECONDS, text=True)
                status, output = done.returncode, done.stdout
            except subprocess.TimeoutExpired as e:
                status, output = "timeout", (e.stdout or b"").decode(errors="replace") if e.stdout else ""
            ran += 1
            if status != 0:
                problem("%s:%d: the block exits %s:\n%s\n%s" % (name, line, status, script, output[-3000:]))
    print("check-docs: %d sh blocks ran, %d text blocks left out" % (ran, skipped))


PATH_TOKEN = re.compile(r"`([^`\s]+)`|\]\(([^)\s]+)\)|(?<![\w/.`:-])((?:docs|data|scripts|tools|tests|engine|game|host|"
                        r"bench|cmake)/[\w./-]*\w)")


def check_paths():
    text = read("README.md")
    checked = 0
    for m in PATH_TOKEN.finditer(text):
        token = next(g for g in m.groups() if g)
        token = token.rstrip(".,;:")
        if "/" not in token and not re.match(r"^[\w.-]+\.(md|txt|xml|sh|py)$", token):
            continue
        if re.match(r"^(https?:|[a-z]+://|~|\$|-|build|/)", token) or any(c in token for c in "<>*|="):
            continue
        if "/" not in token and not os.path.exists(os.path.join(ROOT, token)):
            continue  # a file named without its folder (mod-info.xml): its folder is named beside it
        candidates = [token, "data/base/" + token, "data/" + token]
        if not any(os.path.exists(os.path.join(ROOT, c)) for c in candidates):
            problem("README.md names '%s', which is not in the tree" % token)
        checked += 1
    print("check-docs: %d paths of the README exist" % checked)


def feature_names():
    source = read("engine/core/FeatureNames.cpp")
    return re.findall(r'^\s*\{"([A-Z0-9_]+)", "((?:[^"\\]|\\.)*)"\},?\s*$', source, re.M)


def features_table():
    rows = ["| Feature | What it does |", "|---|---|"]
    for name, what in feature_names():
        rows.append("| `%s` | %s |" % (name, what.replace('\\"', '"')))
    return rows


def check_features(write):
    text = read("README.md")
    if FEATURES_BEGIN not in text or FEATURES_END not in text:
        problem("README.md has no features table between its markers")
        return
    before, rest = text.split(FEATURES_BEGIN, 1)
    table, after = rest.split(FEATURES_END, 1)
    wanted = "\n" + "\n".join(features_table()) + "\n"
    if table != wanted:
        if write:
            with open(os.path.join(ROOT, "README.md"), "w", encoding="utf-8") as f:
                f.write(before + FEATURES_BEGIN + wanted + FEATURES_END + after)
            print("check-docs: README.md's features table written")
        else:
            problem("README.md's features table differs from engine/core/FeatureNames.cpp "
                    "(scripts/check-docs.py --write makes it again)")
    known = {name for name, _ in feature_names()}
    outside = before + after
    for section in re.findall(r"\| Feature \| What it does \|\n((?:\|.*\|\n)+)", outside):
        for name in re.findall(r"`([A-Z][A-Z0-9_]+)`", section):
            if name not in known:
                problem("README.md's feature '%s' is not one the game knows" % name)
    for name in re.findall(r"--features ([A-Z][A-Z0-9_]{2,}(?:,[A-Z][A-Z0-9_]{2,})*)", outside):
        for part in name.split(","):
            if part and part not in known:
                problem("README.md passes --features %s, which the game does not know" % part)


def check_lines():
    for number, line in enumerate(read("README.md").split("\n"), 1):
        if len(line) > 120:
            problem("README.md:%d is %d characters long (at most 120)" % (number, len(line)))


def check_guide_copy():
    if read("docs/modding.md") != read("data/docs/modding.md"):
        problem("data/docs/modding.md differs from docs/modding.md (cp docs/modding.md data/docs/modding.md)")


def check_folders():
    text = read("docs/ARCHITECTURE.md")
    for top in ("engine", "game", "host"):
        for folder, _, _ in os.walk(os.path.join(ROOT, top)):
            name = os.path.relpath(folder, ROOT)
            if name != top and "| `%s` |" % name not in text:
                problem("docs/ARCHITECTURE.md has no line for the folder %s" % name)


def check_rules():
    """Every folder scripts/include-rules.txt gives a rule has its line in docs/ARCHITECTURE.md's block of arrows."""
    blocks = [body for language, _, body in code_blocks(read("docs/ARCHITECTURE.md")) if language == "text"]
    arrows = [line.strip() for body in blocks for line in body if "->" in line]
    for line in read("scripts/include-rules.txt").split("\n"):
        if not line.strip() or line.startswith("#"):
            continue
        folder = line.split()[0]
        if not any(a.startswith(folder + " ") for a in arrows):
            problem("docs/ARCHITECTURE.md's arrows have no line for %s (scripts/include-rules.txt has a rule)" % folder)


def check_excerpts():
    """An XML example given as "From `data/...`:" shows that file's values: each node of the example is a
    node of the same array of the file with those attributes (the file may hold more). A `sed 's/OLD/NEW/'
    FILE` of a block finds OLD in FILE, so the edit it shows still changes something."""
    import xml.etree.ElementTree as ET
    examples = 0
    for name, text in documents():
        for m in re.finditer(r"From\s+`(data/[^`]+\.xml)`:\s*\n\s*\n```xml\n(.*?)\n```", text, re.S):
            path, example = m.group(1), m.group(2)
            examples += 1
            line = text[:m.start()].count("\n") + 1
            try:
                shown = ET.fromstring("<root>" + example + "</root>")
                whole = ET.parse(os.path.join(ROOT, path)).getroot()
            except (ET.ParseError, OSError) as error:
                problem("%s:%d: the example from %s does not read: %s" % (name, line, path, error))
                continue
            for array in shown.iter("array"):
                nodes = [n for a in whole.iter("array") if a.get("id") == array.get("id") for n in a.iter("node")]
                for node in array.iter("node"):
                    if not any(all(n.get(k) == v for k, v in node.attrib.items()) for n in nodes):
                        problem("%s:%d: %s has no node %s in its array '%s'" % (name, line, path,
                                                                             node.attrib, array.get("id")))
        for m in re.finditer(r"sed '\s*s/((?:[^/\\]|\\.)*)/(?:[^/\\]|\\.)*/g?' (data/\S+)", text):
            old, path = m.group(1), m.group(2)
            if old not in read(path):
                problem("%s: sed changes '%s' in %s, which the file does not hold" % (name, old, path))
    print("check-docs: %d examples from data files checked" % examples)


def check_campaign():
    import xml.etree.ElementTree as ET
    text = read("docs/campaign.md")
    catalogue = ET.parse(os.path.join(ROOT, "data/base/kvorn/missions.xml")).getroot()
    for node in catalogue.iter("node"):
        stage, name = node.get("id", ""), node.get("name", "")
        if not re.search(r"^\| %s \| `%s` \|" % (re.escape(name), re.escape(stage)), text, re.M):
            problem("docs/campaign.md has no row for the mission %s (%s)" % (name, stage))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="the build folder the commands use (default: build)")
    parser.add_argument("--write", action="store_true", help="rewrite the README's features table")
    parser.add_argument("--no-run", action="store_true", help="only the checks that need no build")
    args = parser.parse_args()
    build = os.path.relpath(os.path.abspath(args.build), ROOT)
    check_features(args.write)
    check_lines()
    check_paths()
    check_guide_copy()
    check_folders()
    check_rules()
    check_excerpts()
    check_campaign()
    if not args.no_run:
        if not os.path.exists(os.path.join(ROOT, build, "kvorn")):
            problem("%s/kvorn is not built: the documents' commands need the plain build" % build)
        else:
            scratch = tempfile.mkdtemp(prefix="check-docs-")
            try:
                run_blocks(build, scratch)
            finally:
                shutil.rmtree(scratch, ignore_errors=True)
    if problems:
        print("check-docs: %d problems" % len(problems), file=sys.stderr)
        return 1
    print("check-docs: the README and docs/ agree with the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fails on an include that goes against the dependency arrows of scripts/include-rules.txt.

    scripts/check-includes.py [--root DIR] [files...]

Every tracked C/C++ file under engine/, host/, game/ and tools/ (or the files named) is read; each
#include that names a file of the tree is checked against the including file's folder's line.
Includes of system and third-party headers are not ours and are skipped.
"""
import argparse
import fnmatch
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inl")
CHECKED_ROOTS = ("engine/", "host/", "game/", "tools/")
# Where "x/y.h" is looked for after the including file's own folder: the public include roots.
INCLUDE_ROOTS = ("engine", "host", "game", "engine/script/squirrel/include")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Rule:
    def __init__(self, folder, entries, line):
        self.folder = folder
        self.entries = entries
        self.line = line


def read_rules(path):
    rules = []
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            text = text.split("#", 1)[0].strip()
            if not text:
                continue
            if ":" not in text:
                sys.exit(f"{path}:{number}: a rule is '<folder> [<library>...] : <entries>'")
            head, tail = text.split(":", 1)
            # Entries hold ':' themselves only after a folder name ("folder:File.h"), never first.
            folder = head.split()[0]
            entries = []
            for entry in tail.split():
                allowed_files = None
                if ":" in entry:
                    entry, names = entry.split(":", 1)
                    allowed_files = [n for n in names.split(",") if n]
                entries.append((entry, allowed_files))
            rules.append(Rule(folder, entries, number))
    return rules


def folder_matches(module, pattern):
    if pattern.endswith("/*"):
        return module.startswith(pattern[:-1])
    return module == pattern


def module_of(path, rules):
    """The module a file belongs to and its rule: the longest listed folder holding it; under a
    wildcard line the module is the file's own first folder below the wildcard's parent."""
    best = None
    for rule in rules:
        if rule.folder.endswith("/*"):
            parent = rule.folder[:-1]
            if path.startswith(parent) and "/" in path[len(parent) :]:
                module = parent + path[len(parent) :].split("/", 1)[0]
                candidate = (len(parent), module, rule)
            else:
                continue
        elif path.startswith(rule.folder + "/"):
            candidate = (len(rule.folder) + 1, rule.folder, rule)
        else:
            continue
        if best is None or candidate[0] > best[0]:
            best = candidate
    if best is None:
        return path.split("/", 1)[0], None
    return best[1], best[2]


def files_match(files, name):
    """None: every file. Otherwise names or file-name patterns; those after "!" are left out."""
    if files is None:
        return True
    wanted = [f for f in files if not f.startswith("!")]
    if wanted and not any(fnmatch.fnmatchcase(name, f) for f in wanted):
        return False
    return not any(fnmatch.fnmatchcase(name, f[1:]) for f in files if f.startswith("!"))


def allowed(rule, source_module, target_module, target_name):
    if source_module == target_module:
        return True
    result = False
    for pattern, files in rule.entries:
        if pattern.startswith("!"):
            if folder_matches(target_module, pattern[1:]):
                result = False
        elif folder_matches(target_module, pattern) and files_match(files, target_name):
            result = True
    return result


def resolve(root, including, name):
    here = os.path.dirname(including)
    for base in (here,) + INCLUDE_ROOTS:
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def tracked_files(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, check=True).stdout
    return [p for p in out.decode().split("\0") if p]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--rules", default=None)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    rules = read_rules(args.rules or os.path.join(root, "scripts", "include-rules.txt"))

    files = args.files or tracked_files(root)
    files = [os.path.relpath(os.path.abspath(f), root) if os.path.isabs(f) else f for f in files]
    files = [f for f in files if f.endswith(SOURCE_SUFFIXES) and f.startswith(CHECKED_ROOTS)]

    problems = []
    for path in sorted(files):
        source_module, rule = module_of(path, rules)
        if rule is None:
            problems.append(f"{path}: its folder has no line in scripts/include-rules.txt")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                match = INCLUDE_LINE.match(text)
                if not match:
                    continue
                target = resolve(root, path, match.group(2))
                if target is None:
                    continue  # a system or third-party header
                target_module, _ = module_of(target, rules)
                if not allowed(rule, source_module, target_module, os.path.basename(target)):
                    problems.append(
                        f"{path}:{number}: {source_module} may not include {target} ({target_module}); "
                        f"see scripts/include-rules.txt line {rule.line}"
                    )
    for problem in problems:
        print(problem)
    print(f"check-includes: {len(files)} files, {len(problems)} includes against the dependency arrows")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

"""The generators' command line: -h and --help print the usage and exit 0 before anything is written,
an option a generator does not know prints it on stderr and exits 2 (it would otherwise be taken
for an output folder and written into).

    toolhelp.answer(sys.argv, [("[OUTPUT_DIR]", "what this form does")], options=("--picture",))
"""

import os
import sys
import textwrap


def first_paragraph(doc):
    """A docstring's first paragraph as one line starting in lower case: the generator's "what it does"."""
    text = " ".join((doc or "").strip().split("\n\n")[0].split())
    return text[:1].lower() + text[1:]


def usage(name, forms):
    lines = []
    for i, (arguments, what) in enumerate(forms):
        lines.append(("usage: " if i == 0 else "       ") + (name + " " + arguments).rstrip())
        lines += textwrap.wrap(what, 100, initial_indent=" " * 11, subsequent_indent=" " * 11)
    return "\n".join(lines) + "\n"


def answer(argv, forms, options=()):
    name = os.path.basename(argv[0])
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        sys.stdout.write(usage(name, forms))
        sys.exit(0)
    for argument in argv[1:]:
        if argument.startswith("-") and argument not in options:
            sys.stderr.write("%s: unknown option '%s'\n%s" % (name, argument, usage(name, forms)))
            sys.exit(2)

"""Where the stage generators' files go. Given a DATA_BASE, a generator writes everything into it;
without one it writes into the tree: a file the test fixtures hold (tests/fixtures/data/base: the
test stages and the stage tool's stand-in actors, which the game does not ship), or any file under a
"test" folder (actors/test, weapons/test, stages/test), goes there, every other file to data/base."""

import os
import shutil
import sys
import tempfile

TREE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SHIPPED = os.path.join(TREE, "data", "base")
FIXTURES = os.path.join(TREE, "tests", "fixtures", "data", "base")

sys.path.insert(0, os.path.join(TREE, "tools"))
import toolhelp  # noqa: E402


def output_folder(argv):
    """The DATA_BASE of the command line, or a scratch folder that place() empties into the tree."""
    what = toolhelp.first_paragraph(sys.modules["__main__"].__doc__)
    toolhelp.answer(argv, [("[DATA_BASE]", what + " Into DATA_BASE, or by default into this tree (data/base, and"
                                           " tests/fixtures/data/base for the files the fixtures hold).")])
    return argv[1] if len(argv) > 1 else tempfile.mkdtemp()


def place(out, argv):
    if len(argv) > 1:
        return
    for folder, _, names in os.walk(out):
        for name in names:
            relative = os.path.relpath(os.path.join(folder, name), out)
            fixture = os.path.join(FIXTURES, relative)
            test = "test" in relative.split(os.sep)[:-1]
            target = fixture if test or os.path.exists(fixture) else os.path.join(SHIPPED, relative)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(os.path.join(folder, name), target)
    shutil.rmtree(out)

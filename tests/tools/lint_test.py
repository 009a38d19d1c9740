"""tools/lint.sh on a machine that lacks one of the tools it runs: it names
the tool and fails before any check, rather than reporting findings in src/
or files to reformat.

Run:  python3 tests/tools/lint_test.py MissingToolTest
Each case works in temporary folders of its own and removes them.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
LINT = os.path.abspath(os.path.join(HERE, '..', '..', 'tools', 'lint.sh'))
TOOLS = ['clang-tidy', 'run-clang-tidy', 'cppcheck', 'clang-format']


class MissingToolTest(unittest.TestCase):
    maxDiff = None

    def temporary_folder(self, purpose):
        folder = tempfile.mkdtemp(prefix='glimrax-lint-%s-' % purpose)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder

    def path_without(self, tool):
        """A folder of links to every program on PATH but `tool`."""
        folder = self.temporary_folder('path')
        for directory in os.environ.get('PATH', os.defpath).split(os.pathsep):
            if not os.path.isdir(directory):
                continue
            for name in os.listdir(directory):
                link = os.path.join(folder, name)
                program = os.path.join(directory, name)
                if name != tool and not os.path.lexists(link) and os.access(program, os.X_OK):
                    os.symlink(program, link)
        return folder

    def test_the_missing_tool_is_named(self):
        for tool in TOOLS:
            with self.subTest(tool):
                result = subprocess.run(['bash', LINT, self.temporary_folder('build')],
                                        env={'PATH': self.path_without(tool)},
                                        stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                        timeout=110)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stdout + result.stderr,
                                 'lint: %s not found (tools/setup.sh installs what the checks '
                                 'need)\n' % tool)


if __name__ == '__main__':
    unittest.main(verbosity=2)

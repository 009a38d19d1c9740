"""tools/lint.sh on a machine that lacks one of the tools it runs: it names
the tool and fails before any check, rather than reporting findings in src/
or files to reformat. And the check of the rooms' includes against their
order (tools/check_includes.py, which lint.sh runs): an include against the
order, a room the order does not state, and an order that leads round.

Run:  python3 tests/tools/lint_test.py MissingToolTest IncludeOrderTest
Each case works in temporary folders of its own and removes them.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
LINT = os.path.abspath(os.path.join(HERE, '..', '..', 'tools', 'lint.sh'))
CHECK_INCLUDES = os.path.abspath(os.path.join(HERE, '..', '..', 'tools', 'check_includes.py'))
TOOLS = ['python3', 'clang-tidy', 'run-clang-tidy', 'cppcheck', 'clang-format']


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


# The order of a small tree of three rooms and a platform, as the
# architecture page states it.
ORDER = """# How it is built

## The order of their dependencies

| room | uses |
|---|---|
| `system` | nothing |
| `gamefiles` | `system` |
| `run` | `system`, `gamefiles` |
| `platform/posix` | `system`, `gamefiles`, `run` |

## Beside it
"""

# Each room's one file, and what it includes.
FILES = {
    'system/file_system.h': ['<string>'],
    'gamefiles/record_file.h': ['system/file_system.h', 'gamefiles/host_files.h'],
    'gamefiles/host_files.h': [],
    'run/run_driver.cpp': ['gamefiles/record_file.h', 'system/file_system.h'],
    'platform/posix/main.cpp': ['<unistd.h>', 'run/run_driver.cpp'],
}


class IncludeOrderTest(unittest.TestCase):
    maxDiff = None

    def check(self, order=ORDER, changes=None):
        """check_includes.py on the small tree, with `changes` to its files."""
        root = tempfile.mkdtemp(prefix='glimrax-includes-')
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        files = dict(FILES, **(changes or {}))
        for name, included in files.items():
            path = os.path.join(root, 'src', name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as code:
                for header in included:
                    code.write('#include %s\n' % (header if header.startswith('<')
                                                   else '"%s"' % header))
        with open(os.path.join(root, 'ARCHITECTURE.md'), 'w') as page:
            page.write(order)
        return subprocess.run([sys.executable, CHECK_INCLUDES, os.path.join(root, 'ARCHITECTURE.md'),
                               os.path.join(root, 'src')], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)

    def test_includes_in_the_order_pass(self):
        result = self.check()
        self.assertEqual((result.returncode, result.stdout), (0, 'includes: the rooms\' order holds\n'))

    def test_an_include_against_the_order_is_named(self):
        cases = [
            ('a room below includes one above', {'system/file_system.h': ['run/run_driver.cpp']},
             'system/file_system.h: includes run/run_driver.cpp, but system may not use run'),
            ('a room includes the platform', {'gamefiles/host_files.h': ['platform/posix/main.cpp']},
             'gamefiles/host_files.h: includes platform/posix/main.cpp, but gamefiles may not use '
             'platform/posix'),
            ('a room the order does not state', {'draws/random_source.h': ['system/file_system.h']},
             'draws/random_source.h: the room draws is not in the order'),
        ]
        for label, changes, fault in cases:
            with self.subTest(label):
                result = self.check(changes=changes)
                self.assertEqual(result.returncode, 1)
                lines = result.stdout.splitlines()
                self.assertEqual(len(lines), 2, result.stdout)
                self.assertTrue(lines[0].endswith(fault), result.stdout)
                self.assertEqual(lines[1], 'includes: 1 against the order of docs/ARCHITECTURE.md')

    def test_an_order_that_leads_round_or_names_nothing_fails(self):
        cases = [
            ('a circle', ORDER.replace('| `system` | nothing |', '| `system` | `run` |'),
             'the order leads round in a circle: gamefiles -> system -> run -> gamefiles'),
            ('a room used but not stated', ORDER.replace('| `system` | nothing |',
                                                         '| `system` | `draws` |'),
             'the order names a room that it does not state: draws'),
            ('no table', '# How it is built\n', 'has no section'),
        ]
        for label, order, fault in cases:
            with self.subTest(label):
                result = self.check(order=order)
                self.assertEqual(result.returncode, 1)
                self.assertIn(fault, result.stdout)


if __name__ == '__main__':
    unittest.main(verbosity=2)

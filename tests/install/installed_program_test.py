"""The program as operators get it: the manual page as the formatters see it,
and the program installed with cmake --install or unpacked from the Debian
package, run where it lands on a demo game whose record files carry the
upper-case names of an old DOS disk.

CTest runs each group with the build folder, cmake, cpack and the project's
version in GLIMRAX_BUILD, GLIMRAX_CMAKE, GLIMRAX_CPACK and GLIMRAX_VERSION:
    ctest --test-dir build -R '^install[.]' --output-on-failure
Each group works in temporary folders of its own and removes them.
"""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, '..', '..'))
BUILD = os.path.abspath(os.environ.get('GLIMRAX_BUILD', os.path.join(SOURCE, 'build')))
CMAKE = os.environ.get('GLIMRAX_CMAKE', 'cmake')
CPACK = os.environ.get('GLIMRAX_CPACK', 'cpack')
VERSION = os.environ.get('GLIMRAX_VERSION', '')
MAN_PAGE = os.path.join(SOURCE, 'man', 'glimrax.1')

MESSAGE_RECORD_SIZE = 186
INTACT = 'Integrity check: program file intact.'
# The names under which the demo game's record files are copied from a DOS
# disk; the message file and the log keep the host game's own names.
DOS_NAMES = {'twdata.dat': 'TWDATA.DAT', 'ShipFile.dat': 'SHIPFILE.DAT'}


def run(command, **options):
    return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=120, **options)


def read(path):
    with open(path, 'rb') as source:
        return source.read()


class InstalledTest(unittest.TestCase):
    maxDiff = None

    def temporary_folder(self, purpose):
        folder = tempfile.mkdtemp(prefix='glimrax-%s-' % purpose)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder

    def assert_ran(self, result, what):
        self.assertEqual(result.returncode, 0,
                         '%s failed:\n%s%s' % (what, result.stdout, result.stderr))

    def assert_page_installed(self, page_gz):
        self.assertEqual(gzip.decompress(read(page_gz)), read(MAN_PAGE),
                         'the installed manual page is not the one in man/')

    def demo_game(self):
        folder = os.path.join(self.temporary_folder('data'), 'game')
        self.assert_ran(run([sys.executable, '-B', os.path.join(SOURCE, 'tools', 'demo_data.py'),
                             'make', folder]), 'demo_data.py make')
        for name, dos_name in DOS_NAMES.items():
            os.rename(os.path.join(folder, name), os.path.join(folder, dos_name))
        return folder

    def assert_does_its_job(self, program):
        """Runs `program` with odds 1, so that every cloaked player's cloak
        fails, as cron would: a new session with no terminal and no input."""
        game = self.demo_game()
        before = {name: read(os.path.join(game, name)) for name in os.listdir(game)}

        result = run([program, '1', game], start_new_session=True)

        self.assertEqual(result.returncode, 0, result.stderr + result.stdout)
        self.assertIn(INTACT, result.stderr.splitlines())
        self.assertEqual(result.stdout, '')
        after = {name: read(os.path.join(game, name)) for name in os.listdir(game)}
        self.assertEqual(sorted(after), sorted(before), 'files were added or removed')

        old_messages, new_messages = before['twsmf.dat'], after['twsmf.dat']
        self.assertTrue(new_messages.startswith(old_messages))
        grown = len(new_messages) - len(old_messages)
        self.assertEqual(grown % MESSAGE_RECORD_SIZE, 0, 'twsmf.dat grew by %d bytes' % grown)
        failures = grown // MESSAGE_RECORD_SIZE
        self.assertGreater(failures, 0, 'no cloak failed')

        # The demo log ends in an end mark, which the first new line replaces.
        old_log = before['twopeng.dat'].rstrip(b'\x1a')
        self.assertTrue(after['twopeng.dat'].startswith(old_log))
        logged = after['twopeng.dat'][len(old_log):].split(b'\r\n')
        self.assertEqual(logged[-1], b'')
        self.assertEqual(len(logged) - 1, failures)
        shown = [line for line in result.stderr.splitlines() if line.startswith('Player #')]
        self.assertEqual(len(shown), failures)

        for name in DOS_NAMES.values():
            self.assertEqual(len(after[name]), len(before[name]), name)
            self.assertNotEqual(after[name], before[name], name + ' unchanged')


class ManPageTest(InstalledTest):
    def test_groff_formats_it_without_a_warning(self):
        result = run(['groff', '-ww', '-z', '-man', '-t', MAN_PAGE])
        self.assert_ran(result, 'groff')
        self.assertEqual(result.stderr + result.stdout, '')

    def test_mandoc_finds_nothing_to_warn_of(self):
        result = run(['mandoc', '-Tlint', '-W', 'warning', MAN_PAGE])
        self.assert_ran(result, 'mandoc')
        self.assertEqual(result.stderr + result.stdout, '')

    def test_title_names_the_version_built(self):
        with open(MAN_PAGE, encoding='ascii') as page:
            title = next(line for line in page if line.startswith('.TH '))
        self.assertIn('"Glimrax %s"' % VERSION, title)


class CmakeInstallTest(InstalledTest):
    def test_installed_program_does_its_job(self):
        prefix = self.temporary_folder('prefix')
        self.assert_ran(run([CMAKE, '--install', BUILD, '--prefix', prefix]), 'cmake --install')

        self.assert_page_installed(os.path.join(prefix, 'share', 'man', 'man1', 'glimrax.1.gz'))
        self.assert_does_its_job(os.path.join(prefix, 'bin', 'glimrax'))


class DebianPackageTest(InstalledTest):
    def test_unpacked_program_does_its_job(self):
        output = self.temporary_folder('package')
        self.assert_ran(run([CPACK, '-G', 'DEB', '--config',
                             os.path.join(BUILD, 'CPackConfig.cmake'), '-B', output]), 'cpack')
        packages = [name for name in os.listdir(output) if name.endswith('.deb')]
        self.assertEqual(len(packages), 1, packages)
        package = os.path.join(output, packages[0])

        listing = run(['dpkg-deb', '--contents', package])
        self.assert_ran(listing, 'dpkg-deb --contents')
        files = sorted(line.split()[-1] for line in listing.stdout.splitlines()
                       if not line.startswith('d'))
        self.assertEqual(files, ['./usr/bin/glimrax', './usr/share/doc/glimrax/copyright',
                                 './usr/share/man/man1/glimrax.1.gz'])

        root = self.temporary_folder('root')
        self.assert_ran(run(['dpkg-deb', '-x', package, root]), 'dpkg-deb -x')
        self.assert_page_installed(os.path.join(root, 'usr', 'share', 'man', 'man1',
                                                'glimrax.1.gz'))
        program = os.path.join(root, 'usr', 'bin', 'glimrax')
        self.assert_does_its_job(program)
        self.assert_control_fields(package, program)

    def assert_control_fields(self, package, program):
        def field(name):
            result = run(['dpkg-deb', '--field', package, name])
            self.assert_ran(result, 'dpkg-deb --field ' + name)
            return result.stdout.strip()

        self.assertEqual(field('Package'), 'glimrax')
        self.assertEqual(field('Version'), VERSION)
        self.assertEqual(field('Section'), 'utils')
        self.assertEqual(field('Maintainer'), 'Glimrax developers')
        # The dependencies follow the link: the C library for a program
        # linked against shared libraries, nothing for a static one.
        dynamic = run(['readelf', '--dynamic', program])
        self.assert_ran(dynamic, 'readelf')
        if '(NEEDED)' in dynamic.stdout:
            self.assertRegex(field('Depends'), r'(^|, )libc6( |,|$)')
        else:
            self.assertEqual(field('Depends'), '')


if __name__ == '__main__':
    unittest.main(verbosity=2)

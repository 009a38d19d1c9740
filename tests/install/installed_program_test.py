"""The program as operators get it: the manual page as the formatters see it
(also its Windows page),
the program installed with cmake --install or unpacked from the Debian
package, run where it lands on a demo game whose record files carry the
upper-case names of an old DOS disk, its systemd units as systemd-analyze
judges them and the service's command line as systemd would run it, the
package as lintian sees it, and the modes of the package's files whatever the
modes of the source tree and the umask of whoever packs.

CTest runs each group with the build folder, cmake, cpack, the project's
version and the package's in GLIMRAX_BUILD, GLIMRAX_CMAKE, GLIMRAX_CPACK,
GLIMRAX_VERSION and GLIMRAX_PACKAGE_VERSION, and whether it is built with the
distribution's hardening in GLIMRAX_HARDENED (ON or OFF):
    ctest --test-dir build -R '^install[.]' --output-on-failure
Each group works in temporary folders of its own and removes them.
"""

import gzip
import json
import os
import re
import shlex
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
PACKAGE_VERSION = os.environ.get('GLIMRAX_PACKAGE_VERSION', '')
MAN_PAGE = os.path.join(SOURCE, 'man', 'glimrax.1')

MESSAGE_RECORD_SIZE = 186
INTACT = 'Integrity check: program file intact.'
# The names under which the demo game's record files are copied from a DOS
# disk; the message file and the log keep the host game's own names.
DOS_NAMES = {'twdata.dat': 'TWDATA.DAT', 'ShipFile.dat': 'SHIPFILE.DAT'}

UNIT_DIR = os.path.join('lib', 'systemd', 'system')
EXPOSURE_LIMIT = 1.5
# What systemd-analyze security still counts against the service, and why the
# service needs it; anything else it counts is a weakness gained.
ACCEPTED_EXPOSURES = {
    'User=/DynamicUser=': 'it starts as root to take the data folder owner\'s identity',
    'CapabilityBoundingSet=~CAP_SET(UID|GID|PCAP)': 'the two capabilities that change needs',
    'SystemCallFilter=~@privileged': 'setgroups, setgid and setuid are in the group',
    'PrivateUsers=': 'a user namespace would leave out the owner\'s user',
    'RestrictAddressFamilies=~AF_UNIX': 'the user database may be asked through a local socket',
    'RootDirectory=/RootImage=': 'the program is the host\'s installed one',
    'ProtectHome=': 'read-only, so that a data folder under /home can be written',
    'DeviceAllow=': 'the clock device that ProtectClock= itself allows for reading',
    'UMask=': 'a log it creates gets the mode that cron would give it',
}
# What of the environment that systemd 252 gives a system service before its
# Environment= settings a run could depend on: PATH, and no TZ, so that local
# time is /etc/localtime's.
SERVICE_PATH = '/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin'
MAINTAINER = 'Jane Operator <jane@example.org>'
LINTIAN_OVERRIDES = os.path.join(SOURCE, 'cmake', 'lintian-overrides')
# lintian's notice when started by root, as it is in CI; it is no finding.
LINTIAN_AS_ROOT = 'running with root privileges is not recommended!'


def run(command, **options):
    return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=120, **options)


def read(path):
    with open(path, 'rb') as source:
        return source.read()


def read_text(path):
    with open(path, encoding='utf-8') as source:
        return source.read()


def systemd_escape(*arguments):
    result = run(['systemd-escape'] + list(arguments))
    assert result.returncode == 0, result.stderr
    return result.stdout.strip()


def unit_settings(*texts):
    """The settings of a unit file and then of its drop-ins, as systemd reads
    them: (section, key, value) in order, comment lines left out and a line
    ending in a backslash joined to the next."""
    settings = []
    for text in texts:
        section, pending = None, ''
        for line in text.splitlines():
            line = line.strip()
            if not pending and (not line or line[0] in '#;'):
                continue
            if line.endswith('\\'):
                pending += line[:-1] + ' '
                continue
            line, pending = pending + line, ''
            if line.startswith('['):
                section = line.strip('[]')
            else:
                key, _, value = line.partition('=')
                settings.append((section, key.strip(), value.strip()))
    return settings


def expand_specifiers(text, specifiers):
    """The specifiers in `text` replaced by their values (instance_specifiers)."""
    def value(match):
        assert match.group(1) in specifiers, 'no expansion here for %' + match.group(1)
        return specifiers[match.group(1)]
    return re.sub(r'%(.)', value, text)


def instance_specifiers(instance):
    """The specifiers the units use, as systemd gives them in an instance: %i
    the escaped instance name, %f the path it stands for, %% a %."""
    return {'i': instance, 'f': systemd_escape('--unescape', '--path', instance), '%': '%'}


def expand_variables(words, environment):
    """The environment in a command line as systemd substitutes it when it
    starts the command: ${NAME} within a word, $NAME alone as a word split at
    white space, $$ a $."""
    def value(match):
        return '$' if match.group(0) == '$$' else environment.get(match.group(1), '')

    expanded = []
    for word in words:
        alone = re.fullmatch(r'\$([A-Za-z_][A-Za-z0-9_]*)', word)
        if alone:
            expanded += environment.get(alone.group(1), '').split()
        else:
            expanded.append(re.sub(r'\$\$|\$\{([A-Za-z_][A-Za-z0-9_]*)\}', value, word))
    return expanded


def service_command(settings, instance):
    """The command line and the environment with which systemd starts the
    service instance `instance` from its settings (unit_settings). As systemd
    does, a setting is split into words before the specifiers in each word are
    expanded, so %f stays one word whatever the path holds."""
    specifiers = instance_specifiers(instance)

    def words(value):
        return [expand_specifiers(word, specifiers) for word in shlex.split(value)]

    environment, commands = {'PATH': SERVICE_PATH}, []
    for section, key, value in settings:
        if section != 'Service':
            continue
        if key == 'Environment':
            if not value:
                environment = {'PATH': SERVICE_PATH}
            for assignment in words(value):
                name, _, setting = assignment.partition('=')
                environment[name] = setting
        elif key == 'ExecStart':
            commands = commands + [value] if value else []
    assert len(commands) == 1, commands
    assert commands[0][0] not in '-@:+!', 'a prefix the tests do not expand: ' + commands[0]
    return expand_variables(words(commands[0]), environment), environment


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

    def demo_game(self, name='game'):
        folder = os.path.join(self.temporary_folder('data'), name)
        self.assert_ran(run([sys.executable, '-B', os.path.join(SOURCE, 'tools', 'demo_data.py'),
                             'make', folder]), 'demo_data.py make')
        for name, dos_name in DOS_NAMES.items():
            os.rename(os.path.join(folder, name), os.path.join(folder, dos_name))
        return folder

    def assert_does_its_job(self, program):
        game = self.demo_game()
        self.assert_every_cloak_fails([program, '1', game], game)

    def assert_every_cloak_fails(self, command, game, environment=None):
        """Runs `command` on `game` with odds that make every cloaked
        player's cloak fail."""
        before, after, failures = self.assert_pass_ran(command, game, environment)
        self.assertGreater(failures, 0, 'no cloak failed')
        for name in DOS_NAMES.values():
            self.assertNotEqual(after[name], before[name], name + ' unchanged')

    def assert_pass_ran(self, command, game, environment=None):
        """Runs `command` on `game` as cron would: a new session with no
        terminal and no input. Checks that the pass ran to its end and that
        its failures were posted, logged and shown alike; gives the files
        before and after, and the number of failures."""
        before = {name: read(os.path.join(game, name)) for name in os.listdir(game)}

        result = run(command, start_new_session=True, env=environment)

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

        # The demo log ends in an end mark, which the first new line replaces.
        old_log = before['twopeng.dat'].rstrip(b'\x1a') if failures else before['twopeng.dat']
        self.assertTrue(after['twopeng.dat'].startswith(old_log))
        logged = after['twopeng.dat'][len(old_log):].split(b'\r\n')
        self.assertEqual(logged[-1], b'')
        self.assertEqual(len(logged) - 1, failures)
        shown = [line for line in result.stderr.splitlines() if line.startswith('Player #')]
        self.assertEqual(len(shown), failures)

        for name in DOS_NAMES.values():
            self.assertEqual(len(after[name]), len(before[name]), name)
        return before, after, failures

    def build_package(self, *definitions, umask=0o022):
        """Packs the build with cpack into a folder of its own, under
        `umask`; gives the package's path."""
        output = self.temporary_folder('package')
        self.assert_ran(run([CPACK, '-G', 'DEB', '--config',
                             os.path.join(BUILD, 'CPackConfig.cmake'), '-B', output]
                            + [word for definition in definitions for word in ('-D', definition)],
                            umask=umask),
                        'cpack')
        packages = [name for name in os.listdir(output) if name.endswith('.deb')]
        self.assertEqual(len(packages), 1, packages)
        return os.path.join(output, packages[0])

    def package_field(self, package, name):
        result = run(['dpkg-deb', '--field', package, name])
        self.assert_ran(result, 'dpkg-deb --field ' + name)
        return result.stdout.strip()


class ManPageTest(InstalledTest):
    """The page of this system, and the page of Windows that the Windows
    download's glimrax.html is made from."""

    def pages(self):
        windows_page = os.path.join(self.temporary_folder('man'), 'glimrax.1')
        self.assert_ran(run([CMAKE, '-DINPUT=' + MAN_PAGE, '-DOUTPUT=' + windows_page,
                             '-DFORM=manual', '-P',
                             os.path.join(SOURCE, 'cmake', 'WindowsDocuments.cmake')]),
                        'cmake -P WindowsDocuments.cmake')
        return [('this system', MAN_PAGE), ('Windows', windows_page)]

    def test_groff_formats_it_without_a_warning(self):
        for system, page in self.pages():
            with self.subTest(system):
                result = run(['groff', '-ww', '-z', '-man', '-t', page])
                self.assert_ran(result, 'groff')
                self.assertEqual(result.stderr + result.stdout, '')

    def test_mandoc_finds_nothing_to_warn_of(self):
        for system, page in self.pages():
            with self.subTest(system):
                result = run(['mandoc', '-Tlint', '-W', 'warning', page])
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


class SystemdUnitsTest(InstalledTest):
    """glimrax@.service and glimrax@.timer as cmake --install puts them into
    a prefix, each time for the instance of a demo game's folder whose name
    needs escaping."""

    def setUp(self):
        self.prefix = self.temporary_folder('prefix')
        self.assert_ran(run([CMAKE, '--install', BUILD, '--prefix', self.prefix]), 'cmake --install')
        self.unit_dir = os.path.join(self.prefix, UNIT_DIR)

    def game_and_instance(self):
        game = self.demo_game('game-1 data')
        return game, systemd_escape('--path', game)

    def unit(self, instance, kind):
        return os.path.join(self.unit_dir, 'glimrax@%s.%s' % (instance, kind))

    def add_drop_in(self, instance, text):
        """Adds a drop-in to a service instance where `systemctl edit` would
        put one, beside the units; gives its text."""
        folder = self.unit(instance, 'service') + '.d'
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, 'override.conf'), 'w', encoding='utf-8') as drop_in:
            drop_in.write(text)
        return text

    def test_systemd_analyze_verify_finds_nothing(self):
        _, instance = self.game_and_instance()
        self.add_drop_in(instance, '[Service]\nEnvironment=GLIMRAX_PROB=100\n')
        # Documentation=man:glimrax(1) is looked up where the page was installed.
        environment = dict(os.environ, MANPATH=os.path.join(self.prefix, 'share', 'man'))
        result = run(['systemd-analyze', 'verify', self.unit(instance, 'service'),
                      self.unit(instance, 'timer')], env=environment)
        self.assert_ran(result, 'systemd-analyze verify')
        self.assertEqual(result.stderr + result.stdout, '')

    def test_timer_starts_a_run_every_night_and_one_missed(self):
        timer = unit_settings(read_text(os.path.join(self.unit_dir, 'glimrax@.timer')))
        self.assertIn(('Timer', 'Persistent', 'true'), timer)
        calendar = [value for section, key, value in timer if key == 'OnCalendar']
        self.assertEqual(len(calendar), 1, calendar)
        result = run(['systemd-analyze', 'calendar', '--iterations=3', calendar[0]],
                     env=dict(os.environ, TZ='UTC'))
        self.assert_ran(result, 'systemd-analyze calendar')
        elapses = re.findall(r': \w{3} (\d{4}-\d\d-\d\d) (\d\d:\d\d:\d\d) UTC$',
                             result.stdout, re.MULTILINE)
        self.assertEqual(len(elapses), 3, result.stdout)
        self.assertEqual(len({time for day, time in elapses}), 1, 'not at one time of day')
        self.assertEqual(len({day for day, time in elapses}), 3, 'not once a day')

    def test_service_exposure_is_at_most_the_limit(self):
        _, instance = self.game_and_instance()
        service = self.unit(instance, 'service')
        result = run(['systemd-analyze', 'security', '--offline=true', service])
        self.assert_ran(result, 'systemd-analyze security')
        level = re.search(r'Overall exposure level for %s: (\d+\.\d+)'
                          % re.escape(os.path.basename(service)), result.stdout)
        self.assertIsNotNone(level, result.stdout)
        self.assertLessEqual(float(level.group(1)), EXPOSURE_LIMIT, result.stdout)

        result = run(['systemd-analyze', 'security', '--offline=true', '--json=short', service])
        self.assert_ran(result, 'systemd-analyze security --json=short')
        exposed = {item['name']: item['description'] for item in json.loads(result.stdout)
                   if item['exposure'] and float(item['exposure']) > 0}
        self.assertEqual({name: exposed[name] for name in exposed.keys() - ACCEPTED_EXPOSURES},
                         {})

    def test_service_command_line_does_its_job(self):
        program = os.path.join(self.prefix, 'bin', 'glimrax')
        service = read_text(os.path.join(self.unit_dir, 'glimrax@.service'))
        cases = [('the odds the service sets', [], '20'),
                 ('the odds of a drop-in', ['[Service]\nEnvironment=GLIMRAX_PROB=1\n'], '1')]
        for case, drop_ins, prob in cases:
            with self.subTest(case):
                game, instance = self.game_and_instance()
                drop_ins = [self.add_drop_in(instance, text) for text in drop_ins]
                command, environment = service_command(unit_settings(service, *drop_ins),
                                                       instance)
                self.assertEqual(command, [program, prob, game])
                if prob == '1':
                    self.assert_every_cloak_fails(command, game, environment)
                else:
                    self.assert_pass_ran(command, game, environment)


class DebianPackageTest(InstalledTest):
    def test_unpacked_program_does_its_job(self):
        package = self.build_package()

        listing = run(['dpkg-deb', '--contents', package])
        self.assert_ran(listing, 'dpkg-deb --contents')
        files = sorted(line.split()[-1] for line in listing.stdout.splitlines()
                       if not line.startswith('d'))
        self.assertEqual(files, ['./usr/bin/glimrax', './usr/lib/systemd/system/glimrax@.service',
                                 './usr/lib/systemd/system/glimrax@.timer',
                                 './usr/share/doc/glimrax/changelog.Debian.gz',
                                 './usr/share/doc/glimrax/copyright',
                                 './usr/share/lintian/overrides/glimrax',
                                 './usr/share/man/man1/glimrax.1.gz'])
        # No maintainer scripts: installing the package enables and starts nothing.
        control = run(['sh', '-c', 'dpkg-deb --ctrl-tarfile "$1" | tar -t', 'sh', package])
        self.assert_ran(control, 'dpkg-deb --ctrl-tarfile')
        self.assertEqual(sorted(control.stdout.split()), ['./control', './md5sums'])

        root = self.temporary_folder('root')
        self.assert_ran(run(['dpkg-deb', '-x', package, root]), 'dpkg-deb -x')
        self.assert_page_installed(os.path.join(root, 'usr', 'share', 'man', 'man1',
                                                'glimrax.1.gz'))
        program = os.path.join(root, 'usr', 'bin', 'glimrax')
        self.assert_does_its_job(program)
        self.assert_control_fields(package, program)
        self.assert_changelog(package, root)

        service = read_text(os.path.join(root, 'usr', UNIT_DIR, 'glimrax@.service'))
        command, _ = service_command(unit_settings(service), 'srv-game-data')
        self.assertEqual(command, ['/usr/bin/glimrax', '20', '/srv/game/data'])

    def assert_changelog(self, package, root):
        """changelog.Debian.gz: compressed without a name or time in its
        header (gzip -n), its latest entry the package's version, signed by
        the package's maintainer."""
        compressed = read(os.path.join(root, 'usr', 'share', 'doc', 'glimrax',
                                       'changelog.Debian.gz'))
        flags, mtime = compressed[3], compressed[4:8]
        self.assertEqual((flags & 0x08, mtime), (0, bytes(4)), 'a name or time in the header')
        entries = gzip.decompress(compressed).decode('utf-8').splitlines()

        self.assertEqual(entries[0], 'glimrax (%s) unstable; urgency=medium'
                         % self.package_field(package, 'Version'))
        signature = next(line for line in entries if line.startswith(' -- '))
        self.assertRegex(signature, r'^ -- %s  \w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4}$'
                         % re.escape(self.package_field(package, 'Maintainer')))

    def assert_control_fields(self, package, program):
        def field(name):
            return self.package_field(package, name)

        self.assertEqual(field('Package'), 'glimrax')
        self.assertEqual(field('Version'), PACKAGE_VERSION)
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


class PackageModesTest(InstalledTest):
    """The modes of the package's files whatever the modes of the source tree
    and the umask of whoever packs: the scripts that CPack runs when packing
    and the files beside them (cmake/) are copied with the mode of each case,
    and the package packed with the copies under the case's umask."""

    CASES = [('a release archive unpacked: files 0664, umask 0002', 0o664, 0o002),
             ('a private tree: files 0600, umask 0077', 0o600, 0o077),
             ('files 0666, umask 0', 0o666, 0o000)]
    PROGRAM = './usr/bin/glimrax'

    def test_files_get_the_modes_of_the_build(self):
        for case, file_mode, umask in self.CASES:
            with self.subTest(case):
                packaging = self.temporary_folder('packaging')
                for name in os.listdir(os.path.join(SOURCE, 'cmake')):
                    os.chmod(shutil.copy(os.path.join(SOURCE, 'cmake', name), packaging),
                             file_mode)
                scripts = [os.path.join(packaging, os.path.basename(script))
                           for script in self.packing_scripts()]
                package = self.build_package('CPACK_PRE_BUILD_SCRIPTS=' + ';'.join(scripts),
                                             umask=umask)

                listing = run(['dpkg-deb', '--contents', package])
                self.assert_ran(listing, 'dpkg-deb --contents')
                modes = {line.split()[-1]: line.split()[0] for line in listing.stdout.splitlines()}
                self.assertIn(self.PROGRAM, modes)
                self.assertEqual({path: mode for path, mode in modes.items()
                                  if mode != self.expected_mode(path, mode)}, {})

                control = run(['sh', '-c', 'dpkg-deb --ctrl-tarfile "$1" | tar -tv', 'sh', package])
                self.assert_ran(control, 'dpkg-deb --ctrl-tarfile')
                self.assertEqual([line.split()[0] for line in control.stdout.splitlines()
                                  if not line.endswith(' ./')], ['-rw-r--r--'] * 2)

    def packing_scripts(self):
        config = read_text(os.path.join(BUILD, 'CPackConfig.cmake'))
        scripts = re.search(r'^set\(CPACK_PRE_BUILD_SCRIPTS "([^"]*)"\)$', config, re.MULTILINE)
        self.assertIsNotNone(scripts, 'CPackConfig.cmake runs no script before packing')
        scripts = scripts.group(1).split(';')
        for script in scripts:
            self.assertEqual(os.path.dirname(script), os.path.join(SOURCE, 'cmake'))
        return scripts

    def expected_mode(self, path, mode):
        if mode.startswith('d'):
            return 'drwxr-xr-x'
        return '-rwxr-xr-x' if path == self.PROGRAM else '-rw-r--r--'


class LintianTest(InstalledTest):
    def test_package_with_a_maintainer_has_no_finding_but_its_overrides(self):
        package = self.build_package('CPACK_DEBIAN_PACKAGE_MAINTAINER=' + MAINTAINER)

        result = run(['lintian', package])
        self.assert_ran(result, 'lintian')
        self.assertEqual(result.stdout, '')
        self.assertEqual([line for line in result.stderr.splitlines() if line != LINTIAN_AS_ROOT],
                         [])

        # Every override is used, and says why in the comment above it.
        shown = run(['lintian', '--show-overrides', package])
        self.assert_ran(shown, 'lintian --show-overrides')
        overridden = [line[len('O: '):] for line in shown.stdout.splitlines()
                      if line.startswith('O: ')]
        lines = read_text(LINTIAN_OVERRIDES).splitlines()
        overrides = [line for line in lines if line and not line.startswith('#')]
        self.assertEqual(sorted(overridden), sorted(overrides))
        for override in overrides:
            self.assertTrue(lines[lines.index(override) - 1].startswith('# '),
                            'no reason given for ' + override)

    def test_program_is_built_with_the_distributions_hardening(self):
        # lintian's pedantic and informational tags name a program built
        # without _FORTIFY_SOURCE, full RELRO or binding at start-up.
        if os.environ.get('GLIMRAX_HARDENED') != 'ON':
            self.skipTest('this build leaves the hardening out (a sanitizer build, or not Linux)')
        package = self.build_package('CPACK_DEBIAN_PACKAGE_MAINTAINER=' + MAINTAINER)

        result = run(['lintian', '--pedantic', '--display-info', package])
        self.assert_ran(result, 'lintian --pedantic --display-info')
        self.assertEqual([line for line in result.stdout.splitlines() if 'hardening' in line], [])


if __name__ == '__main__':
    unittest.main(verbosity=2)

"""The operator's documents held to the program: the options, statuses and
data files that the README, the manual page (its Linux and its Windows page),
the Windows README.txt, the guides in docs/ and --help name, against the
program's own tables; and the commands of the documents' Linux blocks, run in
a sandbox on a demo game with the built program.

A fenced block marked `sh` runs as it stands, one command a line, each ending
with status 0 unless a comment at its end says `# status N`; `crontab` lines
run as cron runs them, as the game's account; `sh machine` blocks change the
machine and are not run. In the commands, /srv/game is a sandbox holding a
demo game in /srv/game/data, /usr/local/bin/glimrax, /usr/bin/glimrax and
glimrax are the built program, and /opt/glimrax is a prefix it was installed
into.

CTest runs each group with the program, the tables' printer, the build
folder and cmake in GLIMRAX_PROGRAM, GLIMRAX_FACTS, GLIMRAX_BUILD and
GLIMRAX_CMAKE:
    ctest --test-dir build -R '^docs[.]' --output-on-failure
"""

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
BUILD = os.environ.get('GLIMRAX_BUILD', os.path.join(SOURCE, 'build'))
PROGRAM = os.environ.get('GLIMRAX_PROGRAM', os.path.join(BUILD, 'glimrax'))
FACTS = os.environ.get('GLIMRAX_FACTS', os.path.join(BUILD, 'tests', 'glimrax_document_facts'))
CMAKE = os.environ.get('GLIMRAX_CMAKE', 'cmake')

README = os.path.join(SOURCE, 'README.md')
LINUX_GUIDES = [os.path.join(SOURCE, 'docs', name)
                for name in ('scheduling.md', 'promises.md', 'installing.md')]
WINDOWS_README = os.path.join(SOURCE, 'docs', 'windows.txt')
MAN_PAGE = os.path.join(SOURCE, 'man', 'glimrax.1')
WINDOWS_DOCUMENTS = os.path.join(SOURCE, 'cmake', 'WindowsDocuments.cmake')
SETUP = os.path.join(SOURCE, 'tools', 'setup.sh')

# The account that runs the game in the sandbox when the tests run as root.
GAME_ACCOUNT = 65534
# What cron gives a command (cron(8)), but for HOME, which is the sandbox's.
CRON_PATH = '/usr/bin:/bin'


def run(command, **options):
    options.setdefault('stdin', subprocess.DEVNULL)
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **options)


def read_text(path):
    with open(path, encoding='utf-8') as source:
        return source.read()


class Facts:
    """The program's tables, as tests/docs/facts.cpp prints them."""

    def __init__(self):
        result = run([FACTS])
        assert result.returncode == 0, result.stderr
        self.statuses, self.options, self.files = [], [], []
        for line in result.stdout.splitlines():
            kind, *words = line.split()
            if kind == 'status':
                self.statuses.append((int(words[0]), words[1], words[2]))
            elif kind == 'option':
                self.options.append(tuple('' if word == '-' else word for word in words))
            elif kind == 'file':
                self.files.append(words[0])

    def statuses_on(self, system, kinds=('run-end', 'file-operation')):
        return {number for number, kind, systems in self.statuses
                if kind in kinds and systems in ('every', system)}

    def option_forms(self):
        """Each option as its forms: ('-n', '--dry-run'), ('--',)."""
        return {tuple(form for form in ('-' + letter if letter else '', '--' + name) if form)
                for letter, name in self.options}


FACTS_CACHE = []


def facts():
    if not FACTS_CACHE:
        FACTS_CACHE.append(Facts())
    return FACTS_CACHE[0]


def fenced_blocks(text):
    """(info words, lines) of each fenced block of a Markdown text."""
    return [(match.group(1).split(), match.group(2).splitlines())
            for match in re.finditer(r'^```([^\n]*)\n(.*?)^```$', text, re.MULTILINE | re.DOTALL)]


def rendered_manual(page):
    """The manual page as mandoc renders it, without the overstrikes."""
    result = run(['mandoc', '-Tascii', '-Owidth=200', page])
    assert result.returncode == 0, result.stderr
    return re.sub(r'.\x08', '', result.stdout)


def windows_manual(folder):
    """The manual's Windows page, made as the Windows download makes it."""
    page = os.path.join(folder, 'glimrax-windows.1')
    result = run([CMAKE, '-DINPUT=' + MAN_PAGE, '-DOUTPUT=' + page, '-DFORM=manual',
                  '-P', WINDOWS_DOCUMENTS])
    assert result.returncode == 0, result.stderr
    return page


def section(text, heading, end_heading=None):
    """The lines of a rendered manual page's section, up to the next one (or
    up to a line that starts with `end_heading`)."""
    lines = text.splitlines()
    start = lines.index(heading) + 1
    end = start
    while end < len(lines) and not re.fullmatch(r'[A-Z][A-Z ]+', lines[end]) and not (
            end_heading and lines[end].strip().startswith(end_heading)):
        end += 1
    return lines[start:end]


def options_subsection(text):
    """The lines of the manual page's subsection of the options."""
    lines = section(text, 'DESCRIPTION')
    return lines[lines.index('   Options') + 1:lines.index('   Reading prob')]


def tagged_numbers(lines):
    """The numbers that stand as the tags of a manual page's list."""
    return {int(match.group(1)) for match in
            (re.match(r' {7}(\d+)(?: |$)', line) for line in lines) if match}


def option_words(command):
    """The words of a glimrax command line that are options to it."""
    command = command.replace('\\', '/')
    try:
        words = shlex.split(command, comments=True)
    except ValueError:
        words = command.split()
    programs = [i for i, word in enumerate(words) if re.search(r'(^|[/\\])glimrax(\.exe)?$', word)]
    if not programs:
        return []
    options = []
    for word in words[programs[0] + 1:]:
        if word in ('>>', '>', '2>&1') or word.startswith('>'):
            break
        if word == '--':
            options.append(word)
            break
        # The synopsis's forms: [-n|--dry-run].
        for form in re.split(r'[|\[\]]', word):
            if re.match(r'--|-[A-Za-z]', form):
                options.append(form.split('=')[0])
    return options


class AgreementTest(unittest.TestCase):
    """The options, statuses and data files that each document names are the
    program's."""

    maxDiff = None

    def setUp(self):
        self.facts = facts()
        self.folder = tempfile.mkdtemp(prefix='glimrax-docs-')
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def assert_options_named(self, named, where):
        forms = self.facts.option_forms()
        self.assertEqual(named, forms, where + ': the options are not those of the program')

    def test_help_lists_the_options_and_the_statuses_of_this_system(self):
        result = run([PROGRAM, '--help'])
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        options = {tuple(form for form in match.groups() if form) for match in
                   (re.match(r'  (?:(-\w), )?(--[\w-]*)(?:  |$)|      (--) ', line)
                    for line in lines) if match}
        options = {tuple(form for form in option if form) for option in options}
        self.assert_options_named(options, '--help')
        statuses = lines[lines.index('Exit status:') + 1:]
        listed = {int(match.group(1)) for match in
                  (re.match(r' +(\d+)  ', line) for line in statuses) if match}
        self.assertEqual(listed, self.facts.statuses_on('posix', ('run-end',)))

    def test_manual_pages_tell_every_option_and_status_of_their_system(self):
        for system, page in (('posix', MAN_PAGE), ('windows', windows_manual(self.folder))):
            with self.subTest(system):
                text = rendered_manual(page)
                options = {tuple(form for form in match.groups() if form) for match in
                           (re.match(r' {7}(?:(-\w), )?(--[\w-]*)(?:  |$)', line)
                            for line in options_subsection(text)) if match}
                self.assert_options_named(options, system + ' manual')
                self.assertEqual(tagged_numbers(section(text, 'EXIT STATUS')),
                                 self.facts.statuses_on(system, ('run-end',)),
                                 system + ' manual, EXIT STATUS')
                self.assertEqual(tagged_numbers(section(text, 'ERROR CODES',
                                                        'The file and the operation')),
                                 self.facts.statuses_on(system, ('file-operation',)),
                                 system + ' manual, ERROR CODES')
                self.assert_names_are_the_programs(text, system + ' manual', system)

    def test_readme_tables_hold_every_option_and_status(self):
        text = read_text(README)
        options = set()
        for row in re.findall(r'^\| (`-.*?) \|', text, re.MULTILINE):
            options.add(tuple(re.findall(r'`(-[^`]*)`', row)))
        self.assert_options_named(options, 'README.md')
        listed = {int(number) for number in re.findall(r'^\| (\d+) \|', text, re.MULTILINE)}
        self.assertEqual(listed, self.facts.statuses_on('posix', ('run-end',)), 'README.md')

    def test_windows_readme_lists_every_status_of_windows(self):
        text = read_text(WINDOWS_README)
        lines = text.splitlines()
        start = lines.index('EXIT STATUSES')
        end = lines.index('TASK SCHEDULER')
        listed = {int(match.group(1)) for match in
                  (re.match(r' {4,6}(\d+)  ', line) for line in lines[start:end]) if match}
        self.assertEqual(listed, self.facts.statuses_on('windows'), 'docs/windows.txt')
        options = {tuple(form for form in match.groups() if form) for match in
                   (re.match(r' {4}(?:(-\w), )?(--[\w-]*)(?:  )', line) for line in lines)
                   if match}
        self.assert_options_named(options, 'docs/windows.txt')
        self.assertIn('glimrax.exe', '\n'.join(lines[:5]), 'the first lines name glimrax.exe')
        self.assertNotRegex(text, r'\bman glimrax\b')
        self.assert_names_are_the_programs(text, 'docs/windows.txt', 'windows')

    def test_linux_documents_name_only_the_programs_files_statuses_and_options(self):
        for path in [README] + LINUX_GUIDES:
            with self.subTest(os.path.relpath(path, SOURCE)):
                self.assert_names_are_the_programs(read_text(path), path, 'posix')

    def assert_names_are_the_programs(self, text, where, system):
        """The data files, the statuses in 'status N' and the options of the
        glimrax command lines in `text` are the program's."""
        files = {name.lower() for name in self.facts.files}
        named = {name.lower() for name in re.findall(r'\b\w+\.dat\b', text, re.IGNORECASE)}
        self.assertEqual(named - files, set(), where + ': files the program does not know')
        statuses = self.facts.statuses_on(system)
        told = {int(number) for number in re.findall(r'\bstatus (\d+)\b', text)}
        self.assertEqual(told - statuses, set(), where + ': statuses the program does not have')
        forms = {form for option in self.facts.option_forms() for form in option}
        for line in text.splitlines():
            for option in option_words(line):
                short = re.fullmatch(r'-([A-Za-z]+)', option)
                letters = ['-' + letter for letter in short.group(1)] if short else [option]
                for form in letters:
                    self.assertIn(form, forms, '%s: %s in %r' % (where, form, line))


class Sandbox:
    """A folder in which the documents' commands run: a demo game in
    srv/game/data, a home, and a bin with a copy of the program, which the
    game's account may run wherever the build lies (a build in /root is
    out of its reach)."""

    def __init__(self, test):
        self.root = tempfile.mkdtemp(prefix='glimrax-sandbox-')
        test.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        os.chmod(self.root, 0o755)
        self.home = os.path.join(self.root, 'home')
        self.bin = os.path.join(self.root, 'bin')
        self.game = os.path.join(self.root, 'srv', 'game', 'data')
        self.prefix = os.path.join(self.root, 'opt', 'glimrax')
        os.makedirs(self.home)
        os.makedirs(self.bin)
        self.program = shutil.copy(PROGRAM, os.path.join(self.bin, 'glimrax'))
        os.chmod(self.program, 0o755)
        result = run([sys.executable, '-B', os.path.join(SOURCE, 'tools', 'demo_data.py'),
                      'make', self.game])
        assert result.returncode == 0, result.stderr
        self.installed = False

    def paths(self):
        """What each absolute path of the documents stands for here."""
        return [('/usr/local/bin/glimrax', self.program), ('/usr/bin/glimrax', self.program),
                ('/srv/game', os.path.join(self.root, 'srv', 'game')),
                ('/opt/glimrax', self.prefix)]

    def translate(self, line):
        for path, here in self.paths():
            line = re.sub(re.escape(path) + r'(?=$|[/\s"\'])', here, line)
        return line

    def unmapped_paths(self, line):
        """The absolute paths of `line` that have no place in the sandbox."""
        paths = re.findall(r'(?:^|[\s=<>"\'(])(/[\w.@/-]*)', line.split(' #')[0])
        return [path for path in paths if path != '/dev/null' and not any(
            path == known or path.startswith(known + '/') for known, _ in self.paths())]

    def install(self, test):
        if not self.installed:
            result = run([CMAKE, '--install', BUILD, '--prefix', self.prefix])
            test.assertEqual(result.returncode, 0, result.stderr)
            self.installed = True

    def hand_to_game_account(self):
        for folder, _, names in os.walk(self.root):
            os.chown(folder, GAME_ACCOUNT, GAME_ACCOUNT)
            for name in names:
                os.chown(os.path.join(folder, name), GAME_ACCOUNT, GAME_ACCOUNT,
                         follow_symlinks=False)


def operator_blocks(kinds):
    """(document, info words, lines) of every block of the Linux operator
    documents whose first info word is in `kinds`."""
    return [(os.path.relpath(path, SOURCE), info, lines)
            for path in [README] + LINUX_GUIDES
            for info, lines in fenced_blocks(read_text(path))
            if info and info[0] in kinds]


def commands(lines):
    """The command lines of a block: lines ended by a backslash joined to the
    next, blank and comment lines left out."""
    joined, pending = [], ''
    for line in lines:
        if line.endswith('\\'):
            pending += line[:-1]
            continue
        line, pending = pending + line, ''
        if line.strip() and not line.lstrip().startswith('#'):
            joined.append(line)
    return joined


class CommandsTest(unittest.TestCase):
    """The commands of the documents' Linux blocks work as written."""

    maxDiff = None

    def test_every_linux_block_says_how_it_is_run(self):
        for document, info, _ in operator_blocks({'sh', 'bash', 'shell', 'console'}):
            with self.subTest(document):
                self.assertIn(info, (['sh'], ['sh', 'machine']),
                              '%s: a shell block is `sh` or `sh machine`' % document)

    def test_sh_blocks_run_in_a_sandbox(self):
        blocks = [(document, lines) for document, info, lines in operator_blocks({'sh'})
                  if info == ['sh']]
        self.assertNotEqual(blocks, [])
        for document, lines in blocks:
            with self.subTest(document=document, block=lines[0]):
                self.run_block(document, commands(lines))

    def run_block(self, document, lines):
        sandbox = Sandbox(self)
        script = []
        for number, line in enumerate(lines, 1):
            self.assertEqual(sandbox.unmapped_paths(line), [],
                             '%s: %r names paths outside the sandbox; mark the block '
                             '`sh machine`' % (document, line))
            if '/opt/glimrax' in line:
                sandbox.install(self)
            expected = re.search(r'#\s*status (\d+)\s*$', line)
            expected = int(expected.group(1)) if expected else 0
            script.append('%s\nended=$?\nif [ $ended -ne %d ]; then echo %s "ended with status'
                          ' $ended, not %d" >&2; exit 1; fi\n(exit $ended)'
                          % (sandbox.translate(line), expected, shlex.quote(line), expected))
        environment = {'PATH': sandbox.bin + os.pathsep + os.path.dirname(CMAKE) + os.pathsep
                       + '/usr/bin:/bin', 'HOME': sandbox.home, 'LANG': 'C.UTF-8'}
        result = run(['sh', '-c', '\n'.join(script)], cwd=sandbox.home, env=environment,
                     start_new_session=True)
        self.assertEqual(result.returncode, 0, '%s:\n%s%s' % (document, result.stdout,
                                                              result.stderr))
        for line in lines:
            self.assert_outputs_written(line, sandbox, sandbox.home)

    def test_crontab_lines_run_as_the_games_account(self):
        lines = [(document, line) for document, _, block in operator_blocks({'crontab'})
                 for line in commands(block)]
        self.assertNotEqual(lines, [])
        for document, line in lines:
            with self.subTest(document=document, line=line):
                fields = line.split(None, 5)
                self.assertEqual(len(fields), 6, 'not a crontab line: ' + line)
                sandbox = Sandbox(self)
                command = sandbox.translate(fields[5])
                as_game_account = []
                if os.geteuid() == 0:
                    sandbox.hand_to_game_account()
                    as_game_account = ['setpriv', '--reuid=%d' % GAME_ACCOUNT,
                                       '--regid=%d' % GAME_ACCOUNT, '--clear-groups']
                environment = {'PATH': CRON_PATH, 'HOME': sandbox.home, 'LOGNAME': 'game',
                               'SHELL': '/bin/sh'}
                result = run(as_game_account + ['/bin/sh', '-c', command], cwd=sandbox.home,
                             env=environment, start_new_session=True)
                self.assertEqual(result.returncode, 0, '%s: %r\n%s%s' % (
                    document, line, result.stdout, result.stderr))
                self.assert_outputs_written(fields[5], sandbox, sandbox.home)

    def assert_outputs_written(self, line, sandbox, home):
        """The files that `line` sends output to were written, and those of
        a glimrax run hold its console text."""
        for target in re.findall(r'>>?\s*("[^"]*"|\S+)', line.split(' #')[0]):
            if target.startswith('&'):
                continue
            path = sandbox.translate(target.strip('"').replace('$HOME', home))
            self.assertTrue(os.path.isfile(path), '%r wrote no %s' % (line, target))
            if re.search(r'\bglimrax\b', line.split('>')[0]):
                self.assertIn('Integrity check: program file intact.', read_text(path))

    def test_install_block_installs_what_building_needs_alone(self):
        blocks = [lines for document, info, lines in operator_blocks({'sh'})
                  if document == 'README.md' and info == ['sh', 'machine']]
        install = commands(blocks[0])
        packages = [word for line in install if 'apt-get install' in line
                    for word in line.split()[line.split().index('install') + 1:]
                    if not word.startswith('-')]
        setup = read_text(SETUP)
        build_packages = re.search(r'^build_packages=\(([^)]*)\)$', setup, re.MULTILINE)
        self.assertIsNotNone(build_packages, 'tools/setup.sh names no build_packages')
        self.assertEqual(packages, build_packages.group(1).split())
        self.assertIn('--no-install-recommends', ' '.join(install))
        self.assertEqual(install[-1], 'glimrax --version')


if __name__ == '__main__':
    unittest.main(verbosity=2)

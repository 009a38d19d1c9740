"""tools/demo_data.py as `make demo` and the benchmark use it: what `changes`
says about a comparison it cannot make in full, the shape of a scenario
folder, and the help of each command.

Run one group:  python3 tests/tools/demo_data_test.py ChangesTest
Each test works in a temporary folder of its own and removes it.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO_DATA = os.path.abspath(os.path.join(HERE, '..', '..', 'tools', 'demo_data.py'))

PLAYER_RECORD, SHIP_RECORD, MESSAGE_RECORD = 126, 115, 186
RECORDS = 151
STATUS_AT, RESERVE_AT = 92, 87
DROPPED_PLAYER, RECLOAKED_PLAYER = 40, 120
FAILURE_LINE = b'Player #40 had cloaking failer'
NEW_MESSAGE_LINE = '    to player  40 from -3, 12/20/38 09:15:00 AM: ~2Sir! Our Cloaks have failed!'


def demo_data(*arguments, folder=None):
    return subprocess.run([sys.executable, '-B', DEMO_DATA, *arguments], cwd=folder,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)


def edit(path, offset, change):
    """Applies `change` to the signed 16-bit number at `offset`."""
    with open(path, 'r+b') as file:
        file.seek(offset)
        (number,) = struct.unpack('<h', file.read(2))
        file.seek(offset)
        file.write(struct.pack('<h', change(number)))


class DemoDataTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='glimrax-demo-data-')
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def assert_ran(self, result, what):
        self.assertEqual(result.returncode, 0, '%s failed:\n%s%s'
                         % (what, result.stdout, result.stderr))


class ChangesTest(DemoDataTest):
    def setUp(self):
        super().setUp()
        self.make_pair()

    def make_pair(self):
        """BEFORE is a fresh demo game; AFTER is it as a run leaves it: one
        cloak dropped, one reserve spent, a message and a log line added."""
        pair = tempfile.mkdtemp(dir=self.root)
        self.before, self.after = os.path.join(pair, 'before'), os.path.join(pair, 'after')
        self.assert_ran(demo_data('make', self.before), 'demo_data.py make')
        shutil.copytree(self.before, self.after)
        edit(self.path('after', 'twdata.dat'), DROPPED_PLAYER * PLAYER_RECORD + STATUS_AT,
             lambda status: status - 2000)
        edit(self.path('after', 'ShipFile.dat'), RECLOAKED_PLAYER * SHIP_RECORD + RESERVE_AT,
             lambda reserve: reserve - 1)
        with open(self.path('after', 'twsmf.dat'), 'ab') as messages:
            text = b'~2Sir! Our Cloaks have failed!'
            messages.write((bytes([len(text)]) + text).ljust(161, b'\0')
                           + struct.pack('<hh', DROPPED_PLAYER, -3)
                           + b'\x0b09:15:00 AM\x0812/20/38')
        with open(self.path('after', 'twopeng.dat'), 'r+b') as log:
            text = log.read()
            log.seek(text.index(b'\x1a'))
            log.write(FAILURE_LINE + b'\r\n')
            log.truncate()

    def path(self, side, name):
        return os.path.join(self.before if side == 'before' else self.after, name)

    def cut(self, side, name, size):
        os.truncate(self.path(side, name), size)

    def test_whole_files_show_every_change(self):
        result = demo_data('changes', self.before, self.after)

        self.assert_ran(result, 'changes')
        self.assertIn(FAILURE_LINE.decode(), result.stdout)
        self.assertIn(NEW_MESSAGE_LINE, result.stdout)
        self.assertRegex(result.stdout, r'# 40 .*: cloak dropped')
        self.assertRegex(result.stdout, r'#120 .*: reserve spent')

    def test_short_record_file_is_explained_and_the_rest_compared(self):
        # (side, file, bytes left, what the explanation says)
        cases = [
            ('after', 'twdata.dat', 100 * PLAYER_RECORD + 50,
             'twdata.dat in AFTER has 12,650 bytes: 100 whole records of 126 bytes and 50 bytes '
             'more, where 151 records (19,026 bytes) are expected'),
            ('before', 'twdata.dat', 0,
             'twdata.dat in BEFORE has 0 bytes: 0 whole records of 126 bytes, where 151 records '
             '(19,026 bytes) are expected'),
            ('after', 'ShipFile.dat', 130 * SHIP_RECORD,
             'ShipFile.dat in AFTER has 14,950 bytes: 130 whole records of 115 bytes, where 151 '
             'records (17,365 bytes) are expected'),
            ('before', 'ShipFile.dat', RECLOAKED_PLAYER * SHIP_RECORD + RESERVE_AT + 1,
             'ShipFile.dat in BEFORE has 13,888 bytes: 120 whole records of 115 bytes and 88 '
             'bytes more, where 151 records (17,365 bytes) are expected'),
        ]
        for side, name, size, explanation in cases:
            with self.subTest(side=side, file=name, size=size):
                self.make_pair()
                self.cut(side, name, size)

                result = demo_data('changes', self.before, self.after)

                self.assert_ran(result, 'changes')
                self.assertIn(explanation, result.stdout)
                compared = size // (PLAYER_RECORD if name == 'twdata.dat' else SHIP_RECORD)
                self.assertIn('players %d to 150 are not compared' % compared, result.stdout)
                self.assertEqual(DROPPED_PLAYER < compared,
                                 'cloak dropped' in result.stdout, result.stdout)
                self.assertEqual(RECLOAKED_PLAYER < compared,
                                 'reserve spent' in result.stdout, result.stdout)
                self.assertIn(FAILURE_LINE.decode(), result.stdout)

    def test_message_file_cut_inside_a_record_is_explained(self):
        # (side, bytes left, what the explanation says, whether the new message is shown)
        cases = [('after', 5 * MESSAGE_RECORD - 30, 'twsmf.dat in AFTER has 900 bytes: 4 whole '
                  'records of 186 bytes and 156 bytes more', False),
                 ('before', 4 * MESSAGE_RECORD - 100, 'twsmf.dat in BEFORE has 644 bytes: 3 '
                  'whole records of 186 bytes and 86 bytes more', True)]
        for side, size, explanation, shown in cases:
            with self.subTest(side=side, size=size):
                self.make_pair()
                self.cut(side, 'twsmf.dat', size)

                result = demo_data('changes', self.before, self.after)

                self.assert_ran(result, 'changes')
                self.assertIn(explanation, result.stdout)
                listing = result.stdout.split('New messages in twsmf.dat:')[1]
                self.assertEqual(listing.split('Cloaks dropped')[0],
                                 '\n' + NEW_MESSAGE_LINE + '\n' if shown else ' none\n')
                self.assertRegex(result.stdout, r'# 40 .*: cloak dropped')

    def test_missing_file_or_folder_is_named_and_fails(self):
        for side, name in [('before', 'twdata.dat'), ('after', 'twdata.dat'),
                           ('after', 'ShipFile.dat'), ('before', 'twsmf.dat'),
                           ('after', 'twopeng.dat'), ('after', '')]:
            with self.subTest(side=side, file=name):
                self.make_pair()
                missing = self.path(side, name)
                if name:
                    os.remove(missing)
                else:
                    shutil.rmtree(missing)

                result = demo_data('changes', self.before, self.after)

                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertNotIn('Traceback', result.stderr)
                self.assertIn(os.path.normpath(missing) + ' is missing', result.stderr)

    def test_log_missing_before_the_run_is_a_new_log(self):
        os.remove(self.path('before', 'twopeng.dat'))

        result = demo_data('changes', self.before, self.after)

        self.assert_ran(result, 'changes')
        self.assertIn('twopeng.dat is new', result.stdout)
        self.assertIn('Game started', result.stdout)
        self.assertIn(FAILURE_LINE.decode(), result.stdout)

    def test_log_cut_after_the_run_is_told_and_not_listed(self):
        self.cut('after', 'twopeng.dat', 20)

        result = demo_data('changes', self.before, self.after)

        self.assert_ran(result, 'changes')
        self.assertIn('none compared: twopeng.dat in AFTER (20 bytes) does not go on from the '
                      'text of the one in BEFORE (71 bytes)', result.stdout)
        self.assertNotIn(FAILURE_LINE.decode(), result.stdout)

    def test_upper_case_record_file_names_are_found(self):
        for side in ('before', 'after'):
            os.rename(self.path(side, 'twdata.dat'), self.path(side, 'TWDATA.DAT'))

        result = demo_data('changes', self.before, self.after)

        self.assert_ran(result, 'changes')
        self.assertRegex(result.stdout, r'# 40 .*: cloak dropped')


    def test_no_heading_stands_without_anything_under_it(self):
        for after in (self.before, self.after):
            with self.subTest(after=after):
                result = demo_data('changes', self.before, after)

                self.assert_ran(result, 'changes')
                lines = result.stdout.splitlines()
                for at, line in enumerate(lines):
                    if line.endswith(':'):
                        self.assertTrue(at + 1 < len(lines) and lines[at + 1].startswith('    '),
                                        'an empty heading: %r in\n%s' % (line, result.stdout))
                if after == self.before:
                    for heading in ('New lines in twopeng.dat', 'New messages in twsmf.dat',
                                    'Cloaks dropped and reserves spent'):
                        self.assertIn(heading + ': none\n', result.stdout)

    def test_a_reader_that_stops_early_ends_it_quietly(self):
        # As `changes BEFORE AFTER | head -1` does once head has its line.
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            result = subprocess.run([sys.executable, '-B', DEMO_DATA, 'changes', self.before,
                                     self.after], stdin=subprocess.DEVNULL, stdout=write_end,
                                    stderr=subprocess.PIPE, text=True, timeout=60)
        finally:
            os.close(write_end)

        self.assertEqual(result.stderr, '')
        self.assertNotEqual(result.returncode, 0)


class MakeTest(DemoDataTest):
    def game(self, command, folder, *options):
        if command == 'make':
            return demo_data('make', folder, *options)
        return demo_data('scenario', folder, '--log-bytes', '100', *options)

    def test_an_existing_game_is_written_over_only_with_force(self):
        for command in ('make', 'scenario'):
            for existing in ('twdata.dat', 'TWOPENG.DAT', 'ShipFile.dat'):
                with self.subTest(command=command, existing=existing):
                    folder = tempfile.mkdtemp(dir=self.root)
                    with open(os.path.join(folder, existing), 'wb') as game_file:
                        game_file.write(b'the game of the operator')

                    refused = self.game(command, folder)

                    self.assertEqual(refused.returncode, 1, refused.stdout + refused.stderr)
                    self.assertNotIn('Traceback', refused.stderr)
                    self.assertIn('demo_data.py %s: %s already holds a game (%s); give --force '
                                  'to write over it' % (command, folder, existing),
                                  refused.stderr)
                    self.assertEqual(os.listdir(folder), [existing])
                    with open(os.path.join(folder, existing), 'rb') as game_file:
                        self.assertEqual(game_file.read(), b'the game of the operator')

                    self.assert_ran(self.game(command, folder, '--force'), command + ' --force')
                    self.assertIn('twsmf.dat', os.listdir(folder))

    def test_a_folder_that_cannot_be_made_is_named_without_a_traceback(self):
        plain_file = os.path.join(self.root, 'a-file')
        with open(plain_file, 'wb'):
            pass
        for command in ('make', 'scenario'):
            for folder in (os.path.join(plain_file, 'game'), plain_file):
                with self.subTest(command=command, folder=folder):
                    result = self.game(command, folder)

                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertNotIn('Traceback', result.stderr)
                    self.assertIn('demo_data.py %s: cannot make the game in %s: ' % (command, folder),
                                  result.stderr)


class ScenarioTest(DemoDataTest):
    def test_folder_has_the_shape_asked_for(self):
        folder = os.path.join(self.root, 'game')
        self.assert_ran(demo_data('scenario', folder, '--cloaked', 'all', '--reserve', '7',
                                  '--messages', '5', '--log-bytes', '1000',
                                  '--other-entries', '12'), 'scenario')

        sizes = {entry: os.path.getsize(os.path.join(folder, entry))
                 for entry in os.listdir(folder)}
        self.assertEqual(sizes.pop('twdata.dat'), RECORDS * PLAYER_RECORD)
        self.assertEqual(sizes.pop('ShipFile.dat'), RECORDS * SHIP_RECORD)
        self.assertEqual(sizes.pop('twsmf.dat'), 5 * MESSAGE_RECORD)
        self.assertEqual(sizes.pop('twopeng.dat'), 1000)
        self.assertEqual(sorted(sizes.values()), [0] * 12)
        data_names = {'twdata.dat', 'shipfile.dat', 'twsmf.dat', 'twopeng.dat'}
        self.assertFalse({entry.lower() for entry in sizes} & data_names)
        with open(os.path.join(folder, 'twdata.dat'), 'rb') as players:
            records = players.read()
        for number in range(2, RECORDS):
            (status,) = struct.unpack_from('<h', records, number * PLAYER_RECORD + STATUS_AT)
            self.assertGreater(status, 2000, 'player %d is not cloaked' % number)


class HelpTest(DemoDataTest):
    def test_each_command_has_its_own_help(self):
        # (command, what its help names, what belongs to other commands only)
        cases = [('make', ['DIR', '--force'], ['BEFORE', '--messages']),
                 ('changes', ['BEFORE', 'AFTER'], ['--messages']),
                 ('scenario', ['DIR', '--cloaked', '--reserve', '--messages', '--log-bytes',
                               '--sparse-log', '--other-entries', '--force'], ['BEFORE'])]
        for command, named, foreign in cases:
            with self.subTest(command=command):
                result = demo_data(command, '--help', folder=self.root)

                self.assert_ran(result, command + ' --help')
                self.assertEqual(os.listdir(self.root), [], 'help wrote into its folder')
                self.assertTrue(result.stdout.startswith('usage: demo_data.py ' + command),
                                result.stdout)
                for word in named:
                    self.assertIn(word, result.stdout)
                for word in foreign:
                    self.assertNotIn(word, result.stdout)

    def test_top_level_help_lists_the_commands(self):
        result = demo_data('--help')

        self.assert_ran(result, '--help')
        for command in ('make', 'changes', 'scenario'):
            self.assertIn(command, result.stdout)

    def test_wrong_use_is_refused_with_the_usage_of_its_command(self):
        for arguments, complaint in [(['make'], 'usage: demo_data.py make'),
                                     (['changes', 'one'], 'usage: demo_data.py changes'),
                                     (['scenario', 'x', '--messages', '2'],
                                      '--messages must be 3 to 65531'),
                                     (['scenario', 'x', '--other-entries', '-1'],
                                      '--other-entries must not be negative'),
                                     (['unknown'], 'usage: demo_data.py')]:
            with self.subTest(arguments=arguments):
                result = demo_data(*arguments, folder=self.root)

                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(complaint, result.stderr)
                self.assertEqual(os.listdir(self.root), [])


if __name__ == '__main__':
    unittest.main(verbosity=2)

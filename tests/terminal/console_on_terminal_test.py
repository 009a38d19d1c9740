"""The console as a person sees it: the built program runs in a tmux pane of
a fixed size, and the screen is read back cell by cell with its colours.

Run one group:  GLIMRAX_PROGRAM=build/glimrax python3 console_on_terminal_test.py ColourTest
Exit status 77 (skipped) when tmux is missing.
"""

import os
import shlex
import shutil
import signal
import sys
import tempfile
import termios
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, '..', '..', 'tools')]

from host_data import write_data_folder  # noqa: E402
from terminal_pane import BLANK, Pane, in_write, row_text, started, tmux_missing  # noqa: E402

PROGRAM = os.path.abspath(os.environ.get('GLIMRAX_PROGRAM', 'build/glimrax'))
SKIPPED = 77

BLACK, BLUE, CYAN, LIGHT_BLUE, LIGHT_RED, WHITE = 0, 1, 3, 9, 12, 15

# The glyphs that code page 437 draws for the control codes and 0x7F; 0x20 to
# 0xFF but 0x7F are Python's cp437 codec.
CONTROL_GLYPHS = (' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼')


def glyphs(data: bytes) -> str:
    return ''.join(CONTROL_GLYPHS[b] if b < 0x20 else '⌂' if b == 0x7F
                   else bytes([b]).decode('cp437') for b in data)


def runs(row):
    """A row as its runs of (text, fg, bg) up to its last written cell."""
    cells = list(row)
    while cells and cells[-1] == BLANK:
        cells.pop()
    out = []
    for cell in cells:
        if cell.blink:
            raise AssertionError('blinking cell %r' % (cell,))
        if out and out[-1][1:] == (cell.fg, cell.bg):
            out[-1] = (out[-1][0] + cell.char, cell.fg, cell.bg)
        else:
            out.append((cell.char, cell.fg, cell.bg))
    return out


def runs_of_rows(rows):
    """The runs of rows that the console wrapped, joined as one line."""
    joined = []
    for row in rows:
        for run in runs(row):
            if joined and joined[-1][1:] == run[1:]:
                joined[-1] = (joined[-1][0] + run[0],) + run[1:]
            else:
                joined.append(run)
    return joined


CALLING_SYNTAX_EXPLANATION = ("prob is the odds, a number from 0 to 32767; datapath is the"
                              " game's data folder.")
PROB_EXPLANATION = ('prob must be a whole number from 0 to 32767: decimal digits (100) or $ and'
                    ' hexadecimal digits ($64), after any spaces and an optional + or -, with'
                    ' nothing after the digits.')


def failure(number, name: bytes, recloaked=False):
    return ('Player #%d (' % number + glyphs(name) + ') had cloaking failer'
            + ('. Recloaked.' if recloaked else ''))


class TerminalTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        reason = tmux_missing()
        if reason:
            raise unittest.SkipTest(reason)

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='glimrax-data-')
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def pane(self, command, **options):
        pane = Pane(command, **options)
        self.addCleanup(pane.close)
        return pane

    def data(self, name='data', **players):
        return write_data_folder(os.path.join(self.folder, name), **players)

    def assert_banner(self, cells):
        """Three empty rows, the title in blue, a second line in light blue,
        an empty row, the integrity line in light blue, an empty row: blue
        and light blue on black."""
        for row in (0, 1, 2, 5, 7):
            self.assertEqual(runs(cells[row]), [], 'row %d' % row)
        title = runs(cells[3])
        self.assertEqual(len(title), 1, title)
        self.assertTrue(title[0][0].startswith('Glimrax v1.01'), title)
        self.assertEqual(title[0][1:], (BLUE, BLACK))
        for row in (4, 6):
            line = runs(cells[row])
            self.assertEqual(len(line), 1, line)
            self.assertEqual(line[0][1:], (LIGHT_BLUE, BLACK), 'row %d' % row)

    def wait_until_blocked_in_write(self, pane):
        end = time.monotonic() + 10
        while True:
            states = [in_write(pid) for pid in pane.command_pids()]
            if None in states:
                self.skipTest('this machine does not show which system call a process is in')
            if any(states):
                return
            self.assertLess(time.monotonic(), end, 'the program never blocked in a write')
            time.sleep(0.005)

    def assert_reset_at_exit(self, pane, cells, marker_at):
        """The wrapper's '#' behind the program shows in the terminal's default
        colours, and the terminal echoes control characters again."""
        x, y = marker_at
        self.assertEqual(cells[y][x], BLANK._replace(char='#'))
        self.assertTrue(pane.local_modes() & termios.ECHOCTL)


class ColourTest(TerminalTest):
    """Banner, start-up messages, odds line and failure lines in their colours."""

    def test_start_up_messages_show_in_light_blue_under_the_banner(self):
        missing = os.path.join(self.folder, 'missing')
        os.mkdir(missing)
        only_players = self.data('only_players')
        os.remove(os.path.join(only_players, 'twsmf.dat'))
        os.remove(os.path.join(only_players, 'ShipFile.dat'))
        no_ships = self.data('no_ships')
        os.remove(os.path.join(no_ships, 'ShipFile.dat'))
        not_found = 'Cannot open %s for reading and writing: No such file or directory.'
        cases = [
            ([], 'Calling Syntax: GLIMRAX prob datapath', CALLING_SYNTAX_EXPLANATION),
            (['12x', missing], 'Error in number.', PROB_EXPLANATION),
            (['5', missing], 'Error: TWDATA.DAT not found.',
             not_found % os.path.join(missing, 'twdata.dat')),
            (['5', only_players], 'Error: TWSMF.DAT not found.',
             not_found % os.path.join(only_players, 'twsmf.dat')),
            (['5', no_ships], 'Error: SHIPFILE.DAT not found.',
             not_found % os.path.join(no_ships, 'ShipFile.dat')),
        ]
        panes = [(args, message, explanation, self.pane([PROGRAM, *args], after='#'))
                 for args, message, explanation in cases]
        for args, message, explanation, pane in panes:
            with self.subTest(args=args):
                self.assertEqual(pane.wait(), 1)
                cells = pane.cells()
                self.assert_banner(cells)
                self.assertEqual(runs(cells[8]), [(message, LIGHT_BLUE, BLACK)])
                end = 9 + len(explanation) // 80 + 1
                self.assertEqual(runs_of_rows(cells[9:end]),
                                 [(explanation, LIGHT_BLUE, BLACK)])
                self.assertEqual(pane.cursor(), (1, end))
                self.assert_reset_at_exit(pane, cells, (0, end))
                self.assertEqual([runs(row) for row in cells[end + 1:]], [[]] * (24 - end))

    def test_odds_label_light_red_number_white_failures_cyan(self):
        quiet = self.data('quiet')
        failing = self.data('failing', cloaked={2: b'Alice', 7: b'Bob', 150: b'Zed'},
                            reserves={7: 3})
        cases = [
            ('$64', quiet, '100', []),
            ('0', failing, '0', [failure(2, b'Alice'), failure(7, b'Bob', recloaked=True),
                                 failure(150, b'Zed')]),
        ]
        panes = [(case, self.pane([PROGRAM, case[0], case[1]])) for case in cases]
        for (prob, _, shown, failures), pane in panes:
            with self.subTest(prob=prob):
                self.assertEqual(pane.wait(), 0)
                cells = pane.cells()
                self.assert_banner(cells)
                self.assertEqual(runs(cells[8]), [
                    ('Probability of cloak failer: ', LIGHT_RED, BLACK), (shown, WHITE, BLACK)])
                self.assertEqual(runs(cells[9]), [])
                self.assertEqual([runs(row) for row in cells[10:10 + len(failures)]],
                                 [[(line, CYAN, BLACK)] for line in failures])
                self.assertEqual(pane.cursor(), (0, 10 + len(failures)))


class GlyphTest(TerminalTest):
    """The bytes of a player's name reach the screen as code page 437 glyphs."""

    CONTROLS = bytes(range(0x20)) + b'\x7f'
    # Each of these would clear the screen, move the cursor home, turn the
    # text red or set the title to a false exit status if it reached the
    # terminal as it is.
    SEQUENCES = b'\x1b[2J\x1b[1;1H\x1b[31mX\x1b]2;exit=9\x1b\\'
    HIGH = bytes(range(0x80, 0x100))

    def test_control_bytes_and_high_bytes_show_as_glyphs_and_do_nothing(self):
        names = {2: self.CONTROLS, 3: self.SEQUENCES,
                 4: self.HIGH[:43], 5: self.HIGH[43:86], 6: self.HIGH[86:]}
        pane = self.pane([PROGRAM, '0', self.data(cloaked=names)])
        self.assertEqual(pane.wait(), 0)
        cells = pane.cells()
        self.assert_banner(cells)
        self.assertEqual([runs(row) for row in cells[10:15]],
                         [[(failure(n, name), CYAN, BLACK)] for n, name in names.items()])
        self.assertEqual(pane.cursor(), (0, 15))
        self.assertEqual(pane.show('#{pane_title}'), 'exit=0')

    def test_cr_lf_bell_backspace_and_escape_in_a_name_show_as_glyphs_and_act_not(self):
        name = b'Bob) had cloaking failer\r\nPlayer #77 (E\x07v\x08e\x1b[2J'
        pane = self.pane([PROGRAM, '0', self.data(cloaked={2: name, 3: b'Next'})])
        self.assertEqual(pane.wait(), 0)
        cells = pane.cells()
        self.assert_banner(cells)
        line = failure(2, name)
        self.assertIn('\u266a\u25d9Player #77 (E\u2022v\u25d8e\u2190[2J', line)
        self.assertLess(len(line), 80)
        self.assertEqual([runs(row) for row in cells[10:13]], [
            [(line, CYAN, BLACK)], [(failure(3, b'Next'), CYAN, BLACK)], []])
        self.assertEqual(pane.cursor(), (0, 12))
        self.assertFalse(pane.bell_rung())


class WrappingTest(TerminalTest):
    """The console wraps at the pane's own width, at once after the last column."""

    def test_a_full_width_line_leaves_an_empty_row_and_a_longer_one_goes_on(self):
        # 'Player #2 (' and ') had cloaking failer' take 32 columns: a name of
        # width - 32 fills the row exactly, and one 12 longer runs 12 columns
        # into the next.
        for width, exact_length, longer_length in ((80, 48, 60), (93, 61, 73)):
            with self.subTest(width=width):
                exact = b'E' * exact_length
                longer = b'L' * longer_length
                pane = self.pane([PROGRAM, '0', self.data(
                    'w%d' % width, cloaked={2: exact, 3: longer, 4: b'Last'})], width=width)
                self.assertEqual(pane.wait(), 0)
                cells = pane.cells()
                full_row = 'Player #2 (' + 'E' * exact_length + ') had cloaking failer'
                self.assertEqual([runs(row) for row in cells[10:15]], [
                    [(full_row, CYAN, BLACK)],
                    [],
                    [('Player #3 (' + 'L' * longer_length + ') had clo', CYAN, BLACK)],
                    [('aking failer', CYAN, BLACK)],
                    [('Player #4 (Last) had cloaking failer', CYAN, BLACK)],
                ])
                self.assertEqual(pane.cursor(), (0, 15))


class ScrollingTest(TerminalTest):
    """Output that starts on the bottom row scrolls the screen up; each row
    scrolled in shows the background in force: black, not the terminal's."""

    HEIGHT = 25
    PROMPT = '$ glimrax'

    def run_from_the_bottom(self, args, scrolls):
        """Runs the program with the cursor at the start of the bottom row,
        under a prompt; gives the cells and the row where its output began."""
        probes = range(self.HEIGHT - scrolls, self.HEIGHT)
        pane = self.pane([PROGRAM, *args], height=self.HEIGHT, probe_rows=probes,
                         before='\\033[%d;1H%s\\r\\n' % (self.HEIGHT - 1, self.PROMPT))
        status = pane.wait()
        self.assertEqual(pane.cursor(), (0, self.HEIGHT - 1))
        cells = pane.cells()
        first = self.HEIGHT - 1 - scrolls
        self.assertEqual(row_text(cells[first - 1]), self.PROMPT, 'prompt scrolled up in step')
        for row in range(first - 1):
            self.assertEqual(runs(cells[row]), [], 'row %d, above the prompt' % row)
        for row in range(first + 1, self.HEIGHT):
            for column, cell in enumerate(cells[row][:-1]):
                self.assertEqual(cell.bg, BLACK, 'row %d column %d: %r' % (row, column, cell))
        return status, cells, first

    def test_banner_and_usage_line_scroll_in_on_black(self):
        status, cells, first = self.run_from_the_bottom([], scrolls=10)
        self.assertEqual(status, 1)
        self.assertEqual(runs(cells[first]), [])  # the cursor's row at start: written nothing
        self.assertTrue(row_text(cells[first + 3]).startswith('Glimrax v1.01'))
        self.assertEqual(row_text(cells[first + 8][:-1]), 'Calling Syntax: GLIMRAX prob datapath')
        self.assertEqual(cells[first + 8][0], cells[first + 8][0]._replace(fg=LIGHT_BLUE))
        self.assertEqual(row_text(cells[first + 9][:-1]), CALLING_SYNTAX_EXPLANATION)

    def test_a_full_width_line_on_the_bottom_row_scrolls_twice(self):
        exact = b'E' * (80 - len(failure(2, b'')))
        data = self.data(cloaked={2: exact, 3: b'Next'})
        status, cells, first = self.run_from_the_bottom(['0', data], scrolls=13)
        self.assertEqual(status, 0)
        # The probe took the last cell of each row.
        self.assertEqual([row_text(row[:-1]) for row in cells[first + 10:first + 14]],
                         [failure(2, exact)[:79], '', failure(3, b'Next'), ''])
        self.assertEqual(cells[first + 10][78], cells[first + 10][78]._replace(fg=CYAN, bg=BLACK))


class RedirectionTest(TerminalTest):
    """The console follows standard error: rendered for the terminal when it
    is one, plain text anywhere else, never on standard output."""

    BANNER_ROWS = ['', '', '', 'Glimrax v1.01 - by the Glimrax developers',
                   'Random cloak failures for the players of the host game', '',
                   'Integrity check: program file intact.', '']

    def plain_console(self, *lines):
        return ('\n'.join(self.BANNER_ROWS + list(lines)) + '\n').encode('utf-8')

    def run_shell(self, command, **options):
        """`command` (a shell text, with {program} and {out}/{err}, files of
        the test) in a pane; its exit status and the files' bytes."""
        out = os.path.join(self.folder, 'out.txt')
        err = os.path.join(self.folder, 'err.txt')
        pane = self.pane(['sh', '-c', command.format(
            program=shlex.quote(PROGRAM), out=shlex.quote(out), err=shlex.quote(err))],
            **options)
        status = pane.wait()
        files = []
        for name in (out, err):
            if os.path.exists(name):
                with open(name, 'rb') as file:
                    files.append(file.read())
            else:
                files.append(None)
        return status, pane, files[0], files[1]

    def assert_uncoloured_lines(self, pane, rows):
        cells = pane.cells()
        self.assertEqual(pane.rows()[:len(rows)], rows)
        for y, row in enumerate(cells):
            for x, cell in enumerate(row):
                self.assertEqual((cell.fg, cell.bg, cell.blink), (None, None, False),
                                 'row %d column %d' % (y, x))

    def alice(self, label):
        """A data folder of its own for each run, since each changes it."""
        return shlex.quote(self.data(label.replace(' ', '_'), cloaked={2: b'Alice'}))

    def test_each_redirection_of_standard_error(self):
        line = failure(2, b'Alice')
        plain = self.plain_console('Probability of cloak failer: 0', '', line)
        rows = self.BANNER_ROWS + ['Probability of cloak failer: 0', '', line]
        cases = {
            # To a file: all of it there as plain text, nothing on the screen.
            'file': 'exec {program} 0 %s 2>{err}' % self.alice('file'),
            # Through a pipe: plain text, which the reader shows as it is.
            'pipe': 'exec {program} 0 %s 2>&1 | cat' % self.alice('pipe'),
            # No terminal at all: no controlling terminal, no stream on one.
            'no terminal': 'exec setsid -w {program} 0 %s </dev/null >{out} 2>{err}'
                           % self.alice('none'),
        }
        panes = {label: self.run_shell(command) for label, command in cases.items()}
        for label, (status, pane, out, err) in panes.items():
            with self.subTest(label):
                self.assertEqual(status, 0)
                if label == 'pipe':
                    self.assert_uncoloured_lines(pane, rows)
                    self.assertEqual(pane.cursor(), (0, len(rows)))
                else:
                    self.assertEqual(err, plain)
                    self.assertEqual(pane.rows(), [''] * 25)
                    self.assertEqual(pane.cursor(), (0, 0))
                if out is not None:
                    self.assertEqual(out, b'')

    def test_console_text_stays_on_the_terminal_when_standard_output_is_redirected(self):
        cases = {
            'standard output to a file': 'exec {program} 0 %s >{out}' % self.alice('out'),
            # Standard error is the terminal, though not the controlling one.
            'in a session of its own': 'exec setsid -w {program} 0 %s >{out}'
                                       % self.alice('session'),
            # Set but empty is not set (no-color.org).
            'with an empty NO_COLOR': 'exec env NO_COLOR= {program} 0 %s >{out}'
                                      % self.alice('empty_no_color'),
        }
        panes = {label: self.run_shell(command) for label, command in cases.items()}
        for label, (status, pane, out, _) in panes.items():
            with self.subTest(label):
                self.assertEqual(status, 0)
                self.assertEqual(out, b'')
                cells = pane.cells()
                self.assert_banner(cells)
                self.assertEqual(runs(cells[8]), [
                    ('Probability of cloak failer: ', LIGHT_RED, BLACK), ('0', WHITE, BLACK)])
                self.assertEqual(runs(cells[10]), [(failure(2, b'Alice'), CYAN, BLACK)])
                self.assertEqual(pane.cursor(), (0, 11))

    def test_no_color_and_a_dumb_terminal_get_the_text_without_sequences(self):
        long_name = b'N' * 70
        line = failure(3, long_name)
        rows = self.BANNER_ROWS + ['Probability of cloak failer: 0', '',
                                   failure(2, b'Alice'), line[:80], line[80:]]
        cases = {'NO_COLOR': 'NO_COLOR=1', 'TERM=dumb': 'TERM=dumb'}
        panes = {label: self.run_shell('exec env %s {program} 0 %s' % (setting, shlex.quote(
            self.data(label.replace('=', '_'), cloaked={2: b'Alice', 3: long_name}))), after='#')
                 for label, setting in cases.items()}
        for label, (status, pane, _, _) in panes.items():
            with self.subTest(label):
                self.assertEqual(status, 0)
                # The console still wraps at the pane's width itself.
                self.assert_uncoloured_lines(pane, rows + ['#'])
                self.assertEqual(pane.cursor(), (1, len(rows)))

    def test_only_the_run_time_error_line_goes_to_standard_output(self):
        data = self.data(cloaked={2: b'Alice'})
        os.mkdir(os.path.join(data, 'twopeng.dat'))  # the event log cannot be opened
        status, pane, standard_output, _ = self.run_shell(
            'exec {program} 0 %s >{out}' % shlex.quote(data))
        self.assertEqual(status, 5)
        self.assertRegex(standard_output, rb'\ARuntime error 005 at 0004:[0-9A-F]{4}\.\r\n\Z')
        cells = pane.cells()
        self.assert_banner(cells)
        self.assertEqual(row_text(cells[8]), 'Probability of cloak failer: 0')
        self.assertNotIn('Runtime', pane.text())
        self.assertEqual(runs(cells[10]), [(
            'Could not open %s: Is a directory.' % os.path.join(data, 'twopeng.dat'), CYAN, BLACK)])
        self.assertEqual(pane.cursor(), (0, 11))

    def test_the_error_line_on_the_terminal_is_in_its_own_colours(self):
        data = self.data(cloaked={2: b'Alice'})
        os.mkdir(os.path.join(data, 'twopeng.dat'))
        pane = self.pane([PROGRAM, '0', data])
        self.assertEqual(pane.wait(), 5)
        cells = pane.cells()
        self.assertEqual(row_text(cells[8]), 'Probability of cloak failer: 0')
        # What failed comes first, on the console; then the error line.
        self.assertEqual(runs(cells[10]), [(
            'Could not open %s: Is a directory.' % os.path.join(data, 'twopeng.dat'), CYAN, BLACK)])
        line = runs(cells[11])
        self.assertEqual(len(line), 1, line)
        self.assertRegex(line[0][0], r'^Runtime error 005 at 0004:[0-9A-F]{4}\.$')
        self.assertEqual(line[0][1:], (None, None))


class LocaleTest(TerminalTest):
    """A terminal whose locale is not UTF-8 gets printable ASCII only."""

    def test_without_a_utf8_locale_every_glyph_beyond_ascii_shows_as_a_question_mark(self):
        name = b'\xbe\x9b\x80A\x01\x1b[31m\r\n\x07\x08\xff'
        pane = self.pane([PROGRAM, '0', self.data(cloaked={2: name})], locale='C')
        self.assertEqual(pane.wait(), 0)
        cells = pane.cells()
        self.assert_banner(cells)
        self.assertEqual(runs(cells[10]), [
            ('Player #2 (???A??[31m?????) had cloaking failer', CYAN, BLACK)])
        self.assertEqual(pane.cursor(), (0, 11))
        self.assertFalse(pane.bell_rung())


class KeyboardBreakTest(TerminalTest):
    """A break ends the run with 255 after "^C" and a line end, once."""

    def assert_break_shown(self, pane):
        self.assertEqual(pane.wait(), 255)
        cells = pane.cells()
        # The first write was the banner's first empty line, in blue on black.
        self.assertEqual([runs(row) for row in cells],
                         [[], [('^C', BLUE, BLACK)], [('#', None, None)]] + [[]] * 22)
        self.assertEqual(pane.cursor(), (1, 2))
        self.assert_reset_at_exit(pane, cells, (0, 2))

    def test_a_break_pending_at_start_ends_the_first_write(self):
        pane = self.pane(started([PROGRAM, '5', self.data()], sigint_pending=True),
                         after='#')
        self.assert_break_shown(pane)

    def test_a_break_typed_while_the_program_writes(self):
        pane = self.pane([PROGRAM, '5', self.data()], after='#', held=True)
        pane.keys('C-s')  # the terminal holds output back: the first write blocks
        pane.release()
        self.wait_until_blocked_in_write(pane)
        self.assertFalse(pane.local_modes() & termios.ECHOCTL)
        pane.keys('C-c')  # a break restarts output on its way
        self.assert_break_shown(pane)


class BackgroundJobTest(TerminalTest):
    """A run started as a background job shows its text and ends; the
    terminal's settings belong to the job in the foreground."""

    def wait_for_end(self, pane):
        try:
            return pane.wait(timeout=5)
        except TimeoutError:
            states = [open('/proc/%d/stat' % pid).read().split()[2] for pid in pane.command_pids()]
            self.fail('the background run did not end; process states %s (T: stopped)' % states)

    def test_a_background_run_goes_to_its_end(self):
        data = self.data(cloaked={2: b'Alice'})
        pane = self.pane(started([PROGRAM, '0', data], background=True))
        self.assertEqual(self.wait_for_end(pane), 0)
        cells = pane.cells()
        self.assert_banner(cells)
        self.assertEqual(runs(cells[10]), [(failure(2, b'Alice'), CYAN, BLACK)])

    def test_a_break_sent_to_a_background_run_ends_it(self):
        pane = self.pane(started([PROGRAM, '5', self.data()], sigint_pending=True,
                                 background=True))
        self.assertEqual(self.wait_for_end(pane), 255)
        self.assertEqual(pane.rows()[:3], ['', '^C', ''])

    def test_a_background_run_leaves_the_terminal_settings_alone(self):
        pane = self.pane(started([PROGRAM, '5', self.data()], background=True), held=True)
        pane.keys('C-s')
        pane.release()
        self.wait_until_blocked_in_write(pane)
        self.assertTrue(pane.local_modes() & termios.ECHOCTL)
        pane.keys('C-q')
        self.assertEqual(self.wait_for_end(pane), 0)


def process_state(pid):
    """The state letter of process `pid` (T stopped, Z ended), or None once
    it is gone."""
    try:
        with open('/proc/%d/stat' % pid) as stat:
            return stat.read().rsplit(')', 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


def wait_for_state(pid, states, timeout=5.0):
    """The state of `pid` once it is one of `states` (None: gone), or the last
    one seen when the timeout passes first."""
    end = time.monotonic() + timeout
    while True:
        state = process_state(pid)
        if state in states or time.monotonic() > end:
            return state
        time.sleep(0.01)


def runs_of_program(data):
    """The processes of the program on the data folder `data`."""
    pids = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/cmdline' % entry, 'rb') as cmdline:
                argv = cmdline.read().split(b'\0')
        except OSError:
            continue
        if argv[0] == os.fsencode(PROGRAM) and os.fsencode(data) in argv:
            pids.append(int(entry))
    return pids


class StoppedOutputTest(TerminalTest):
    """A terminal whose output is stopped (Ctrl-S) cannot hold a run off from
    the signal that ends it."""

    def test_sigterm_ends_a_run_blocked_on_a_stopped_terminal(self):
        pane = self.pane([PROGRAM, '5', self.data()], held=True)
        pane.keys('C-s')
        pane.release()
        self.wait_until_blocked_in_write(pane)
        [program] = pane.command_pids()
        os.kill(program, signal.SIGTERM)
        self.assertIn(wait_for_state(program, ('Z', None)), ('Z', None),
                      'SIGTERM did not end the run')
        pane.keys('C-q')
        self.assertEqual(pane.wait(), 128 + signal.SIGTERM)
        # The settings came back on the way.
        self.assertTrue(pane.local_modes() & termios.ECHOCTL)


class JobControlTest(TerminalTest):
    """A run started in the foreground of an interactive shell, stopped with
    Ctrl-Z and sent on with bg."""

    def test_ctrl_z_and_bg_let_the_run_go_to_its_end(self):
        data = self.data(cloaked={2: b'Alice'})
        # Without line editing the shell writes nothing while output is stopped.
        pane = self.pane("env PS1='$ ' bash --norc --noprofile --noediting -i")
        end = time.monotonic() + 10
        while '$' not in pane.rows():
            self.assertLess(time.monotonic(), end, 'no prompt: ' + pane.text())
            time.sleep(0.01)
        pane.keys('C-s')  # the run's first write will wait
        pane.keys('-l', shlex.join([PROGRAM, '0', data]))
        pane.keys('Enter')
        end = time.monotonic() + 10
        while not runs_of_program(data):
            self.assertLess(time.monotonic(), end, 'the run did not start')
            time.sleep(0.005)
        [program] = runs_of_program(data)
        while not in_write(program):
            self.assertLess(time.monotonic(), end, 'the run never blocked in a write')
            time.sleep(0.005)
        pane.keys('C-z')
        self.assertEqual(wait_for_state(program, ('T',)), 'T', 'Ctrl-Z did not stop the run')
        pane.keys('C-q')
        pane.keys('-l', 'bg')
        pane.keys('Enter')
        state = wait_for_state(program, ('Z', None))
        self.assertIn(state, ('Z', None), 'the run in the background did not end (state %s)'
                      % state)
        with open(os.path.join(data, 'twopeng.dat'), 'rb') as log:
            self.assertEqual(log.read(), failure(2, b'Alice').encode() + b'\r\n')
        end = time.monotonic() + 10
        while failure(2, b'Alice') not in pane.text():
            self.assertLess(time.monotonic(), end, pane.text())
            time.sleep(0.01)


def main():
    reason = tmux_missing()
    if reason:
        print('skipped: ' + reason)
        sys.exit(SKIPPED)
    if not os.access(PROGRAM, os.X_OK):
        sys.exit('no program at %s (set GLIMRAX_PROGRAM)' % PROGRAM)
    # A test that cannot run here makes the whole group show as skipped, with
    # its reason, rather than passed.
    result = unittest.main(verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        for test, reason in result.skipped:
            print('skipped: %s: %s' % (test.id(), reason))
        sys.exit(SKIPPED)


if __name__ == '__main__':
    main()

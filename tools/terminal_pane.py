"""The program on a real terminal: a detached tmux pane of a fixed size on a
private server, read back cell by cell with its colours.

A pane runs one command line and then a small wrapper of the shell's: the
exit status goes into the pane title (OSC 2) after everything the program
wrote, on the same pty, so once the title reads "exit=N" the whole output is
on the screen. `capture-pane -e` shows colours as SGR sequences, only where
they change; `parse` turns that back into cells.

Used by the terminal tests (tests/terminal) and by tools/console_picture.py.
"""

import os
import platform
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import termios
import time
from typing import NamedTuple, Optional

SGR = re.compile(r'\x1b\[([0-9;]*)m')
# SGR numbers the eight colours with red and blue swapped against the PC's.
SGR_TO_CONSOLE = [0, 4, 2, 6, 1, 5, 3, 7]


class Cell(NamedTuple):
    char: str
    fg: Optional[int]      # console colour 0-15; None: the terminal's default
    bg: Optional[int]
    blink: bool = False


BLANK = Cell(' ', None, None, False)


def parse(text, width):
    """capture-pane -p -e -N output -> rows of cells. The colour state carries
    over from one line to the next, as tmux sends only changes."""
    fg = bg = None
    blink = False
    rows = []
    for line in text.split('\n')[:-1]:
        row, pos = [], 0
        for match in [*SGR.finditer(line), None]:
            end = match.start() if match else len(line)
            row += [Cell(ch, fg, bg, blink) for ch in line[pos:end]]
            if match is None:
                break
            pos = match.end()
            for code in (int(x or 0) for x in match.group(1).split(';')):
                if code == 0:
                    fg = bg = None
                    blink = False
                elif code in (5, 25):
                    blink = code == 5
                elif 30 <= code <= 37 or 90 <= code <= 97:
                    fg = SGR_TO_CONSOLE[code % 10] + (8 if code >= 90 else 0)
                elif 40 <= code <= 47 or 100 <= code <= 107:
                    bg = SGR_TO_CONSOLE[code % 10] + (8 if code >= 100 else 0)
                elif code == 39:
                    fg = None
                elif code == 49:
                    bg = None
        if len(row) > width:
            raise ValueError('capture row wider than the pane: %r' % line)
        rows.append(row + [BLANK] * (width - len(row)))
    return rows


def row_text(row):
    return ''.join(cell.char for cell in row).rstrip(' ')


def tmux_missing():
    """Why the terminal tests cannot run here, or None."""
    if shutil.which('tmux') is None:
        return 'tmux is not installed (tools/setup.sh installs it)'
    return None


def started(argv, sigint_pending=False, background=False):
    """argv started through a small starter. `sigint_pending`: with SIGINT
    blocked and already raised, so the break is there before the program's
    first instruction. `background`: as an interactive shell starts a job
    with `&`, in a process group of its own that is not the terminal's
    foreground, with SIGTTOU at its default (tmux starts panes with it
    ignored), so that the terminal stops the job if it touches the settings."""
    starter = ['import os, signal, sys']
    if sigint_pending:
        starter += ['signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})',
                    'os.kill(os.getpid(), signal.SIGINT)']
    if background:
        starter += ['signal.signal(signal.SIGTTOU, signal.SIG_DFL)', 'os.setpgid(0, 0)']
    starter += ['os.execv(sys.argv[1], sys.argv[1:])']
    return [sys.executable, '-c', '\n'.join(starter), *argv]


# The number of write(2) on the machines the tests run on.
WRITE_SYSCALL = {'x86_64': 1, 'aarch64': 64}


def in_write(pid):
    """True while process `pid` sits in a write system call; None when this
    machine does not let the caller see it."""
    number = WRITE_SYSCALL.get(platform.machine())
    try:
        with open(f'/proc/{pid}/syscall') as syscall:
            fields = syscall.read().split()
    except PermissionError:
        return None
    except (FileNotFoundError, ProcessLookupError):
        return False
    if number is None:
        return None
    return bool(fields) and fields[0] == str(number)


class Pane:
    """`command` (an argv list, or a shell text) in a fresh tmux server with a
    width x height pane.

    The wrapper around it prints `before` (a printf format) ahead of the
    command, as a shell prompt would stand there, and `after` right behind
    it, in whatever colours the command left. Then it puts a '.' into the
    last column of each row in `probe_rows` (tmux shows the erased cells of a
    row only up to its last written cell) and sets the title. With `held`
    the command waits for `release()` before it starts. The pane's locale is
    `locale` (LANG, with LC_ALL and LC_CTYPE empty), whatever the caller's."""

    def __init__(self, command, width=80, height=25, probe_rows=(), before='', after='',
                 held=False, locale='C.UTF-8'):
        self.dir = tempfile.mkdtemp(prefix='glimrax-pane-')
        self.socket = os.path.join(self.dir, 'tmux.socket')
        self.width, self.height = width, height
        self.env = {k: v for k, v in os.environ.items() if k not in ('TMUX', 'TMUX_PANE')}
        line = command if isinstance(command, str) else shlex.join(command)
        if held:
            line = f"{shlex.join(self.tmux_argv('wait-for', 'go'))}; {line}"
        probes = ''.join('\\033[%d;%dH.' % (row + 1, width) for row in probe_rows)
        self.tmux('new-session', '-d', '-x', str(width), '-y', str(height), '-s', 't',
                  '-e', 'LANG=' + locale, '-e', 'LC_ALL=', '-e', 'LC_CTYPE=',
                  f"trap : INT; printf {shlex.quote(before or '')}; {line}; st=$?;"
                  f" printf {shlex.quote(after or '')}; printf '\\0337\\033[0m{probes}\\0338';"
                  f" printf '\\033]2;exit=%d\\033\\\\' $st; exec sleep 600")

    def tmux_argv(self, *args):
        return [shutil.which('tmux') or 'tmux', '-S', self.socket, '-f', '/dev/null', *args]

    def release(self):
        """Lets a held command start."""
        self.tmux('wait-for', '-S', 'go')

    def tmux(self, *args):
        done = subprocess.run(self.tmux_argv(*args),
                              capture_output=True, env=self.env, stdin=subprocess.DEVNULL,
                              check=True)
        return done.stdout.decode('utf-8')

    def show(self, fmt):
        return self.tmux('display', '-p', '-t', 't', fmt).rstrip('\n')

    def wait(self, timeout=10.0):
        """The exit status, once all the program's output is on the screen."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            title = self.show('#{pane_title}')
            if title.startswith('exit='):
                return int(title[5:])
            time.sleep(0.01)
        raise TimeoutError('no end seen; screen:\n' + self.text())

    def cursor(self):
        x, y = self.show('#{cursor_x} #{cursor_y}').split()
        return int(x), int(y)

    def cells(self):
        return parse(self.tmux('capture-pane', '-p', '-e', '-N', '-t', 't'), self.width)

    def text(self):
        return self.tmux('capture-pane', '-p', '-t', 't')

    def rows(self):
        return [row_text(row) for row in self.cells()]

    def keys(self, *keys):
        self.tmux('send-keys', '-t', 't', *keys)

    def bell_rung(self):
        return self.show('#{window_bell_flag}') == '1'

    def local_modes(self):
        """The c_lflag of the pane's terminal as it stands now."""
        fd = os.open(self.show('#{pane_tty}'), os.O_RDONLY | os.O_NOCTTY)
        try:
            return termios.tcgetattr(fd)[3]
        finally:
            os.close(fd)

    def command_pids(self):
        """The processes the pane's shell has started and not yet seen end."""
        shell = self.show('#{pane_pid}')
        with open(f'/proc/{shell}/task/{shell}/children') as children:
            return [int(pid) for pid in children.read().split()]

    def close(self):
        subprocess.run(self.tmux_argv('kill-server'), capture_output=True,
                       env=self.env, stdin=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

#!/usr/bin/env python3
"""rarerada-check typed at a terminal, on a pseudo-terminal: each line typed
is answered before the next one is typed, Ctrl-C ends a run that waits for
input, and on a terminal no progress display ever shares a line with
results.
usage: cli_terminal_test.py PROGRAM LARGE_FILE_LINES"""
import os
import pty
import select
import sys
import tempfile
import time

check = sys.argv[1]


def read_until(fd, wanted, timeout=10.0):
    """What the terminal shows until wanted appears; fails after timeout."""
    seen = b''
    end = time.monotonic() + timeout
    while wanted not in seen:
        left = end - time.monotonic()
        if left <= 0:
            sys.exit('FAIL: no %r within %.0f s; the terminal showed %r' % (wanted, timeout, seen))
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
    return seen


def run_on_terminal(args):
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(check, [check] + args)
    return pid, fd


# Line by line: the answer comes while the next line is not yet typed.
pid, fd = run_on_terminal(['iban'])
for line, answer in ((b'IT60X0542811101000000123456', b'\tcorretto\tItalia'),
                     (b'DE93814973559177B08672', b'\terrato\tposizione 17: serve una cifra'),
                     (b'it60 x054 2811 1010 0000 0123 456', b'\tcorretto\tItalia')):
    os.write(fd, line + b'\n')
    read_until(fd, answer)
os.write(fd, b'\x04')  # Ctrl-D: the end of the input
shown = read_until(fd, b'con avviso')
_, status = os.waitpid(pid, 0)
if os.waitstatus_to_exitcode(status) != 1:
    sys.exit('FAIL: status %d' % os.waitstatus_to_exitcode(status))
if b'3 righe, 2 corrette, 1 errata' not in shown:
    sys.exit('FAIL: summary %r' % shown)

# Ctrl-C while it waits for the next line typed: it ends at once, by the
# signal, with the line answered before it.
pid, fd = run_on_terminal(['iban'])
os.write(fd, b'IT60X0542811101000000123456\n')
read_until(fd, b'\tcorretto\tItalia')
os.write(fd, b'\x03')
end = time.monotonic() + 10
while time.monotonic() < end:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        break
    try:
        os.read(fd, 4096) if select.select([fd], [], [], 0.1)[0] else None
    except OSError:
        pass
else:
    os.kill(pid, 9)
    sys.exit('FAIL: Ctrl-C did not end a run waiting for input')
if not os.WIFSIGNALED(status) or os.WTERMSIG(status) != 2:
    sys.exit('FAIL: after Ctrl-C, status %r' % status)

# A large file (large enough for a progress display) with its results on the
# terminal: no progress among them. One line in 10,000 is wrong, and only
# those are written, so that the terminal is not what takes the time.
count = int(sys.argv[2])
with tempfile.NamedTemporaryFile('w', suffix='.txt') as large:
    for i in range(count):
        large.write('IT61X0542811101000000123456\n' if i % 10000 == 0 else 'IT60X0542811101000000123456\n')
    large.flush()
    pid, fd = run_on_terminal(['iban', '--only-errors', large.name])
    shown = b''
    while True:
        try:
            chunk = os.read(fd, 1 << 16)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    os.waitpid(pid, 0)
    lines = shown.split(b'\r\n')
    results = [l for l in lines if b'\terrato\t' in l]
    if len(results) != (count + 9999) // 10000:
        sys.exit('FAIL: %d result lines on the terminal' % len(results))
    mixed = [l for l in lines if b'%' in l]
    if mixed:
        sys.exit('FAIL: progress among the results: %r' % mixed[:3])
print('terminal test passed: answered line by line, %d results with no progress among them' % len(results))

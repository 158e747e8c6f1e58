#!/usr/bin/env python3
"""A local FTP server for the tests: 127.0.0.1 on a free port, one user.

    ftpserver.py ROOT USER PASSWORD [--cut NAME:BYTES] [--stall NAME:BYTES]
                 [--trickle NAME] [--drop NAME]...

Prints "port N" once it listens and serves until stdin closes (the test ends
it by closing stdin or killing it). --cut sends only the first BYTES bytes of
the file NAME while its size is still reported in full, as a download cut
short does. --stall sends the first BYTES bytes and then nothing more, with the
connection kept open. --trickle sends the file a few bytes a second. --drop
closes the control connection when NAME is asked for, after a good login.
Each client has a thread of its own, so a stalled one holds up no other.
"""
import os
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer


class CutFile:
    """The file up to limit bytes; then the end (cut), or no more bytes ever
    (stall); or the file a byte every 0.2 s (trickle)."""

    def __init__(self, f, limit, mode="cut"):
        self._f = f
        self._left = limit
        self._mode = mode
        self.name = f.name
        self.closed = False

    def read(self, n=-1):
        if self._mode == "trickle":
            time.sleep(0.2)
            return self._f.read(1)
        if self._left <= 0:
            if self._mode == "stall":
                while not self.closed:
                    time.sleep(0.1)
            return b""
        n = self._left if n < 0 else min(n, self._left)
        data = self._f.read(n)
        self._left -= len(data)
        return data

    def close(self):
        self.closed = True
        self._f.close()

    def __getattr__(self, name):
        return getattr(self._f, name)


def main():
    args = sys.argv[1:]
    if len(args) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root, user, password = args[:3]
    cuts = {}
    drops = set()
    rest = args[3:]
    while rest:
        if rest[0] in ("--cut", "--stall") and len(rest) > 1:
            name, size = rest[1].rsplit(":", 1)
            cuts[name] = (int(size), rest[0][2:])
            rest = rest[2:]
        elif rest[0] == "--trickle" and len(rest) > 1:
            cuts[rest[1]] = (0, "trickle")
            rest = rest[2:]
        elif rest[0] == "--drop" and len(rest) > 1:
            drops.add(rest[1])
            rest = rest[2:]
        else:
            print("unknown argument " + rest[0], file=sys.stderr)
            return 2

    class CutFS(AbstractedFS):
        def open(self, filename, mode):
            f = super().open(filename, mode)
            cut = cuts.get(os.path.basename(filename))
            if cut is not None and "r" in mode:
                return CutFile(f, cut[0], cut[1])
            return f

    class Handler(FTPHandler):
        def ftp_RETR(self, file):
            if os.path.basename(file) in drops:
                self.close()
                return
            return super().ftp_RETR(file)

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    handler = Handler
    handler.authorizer = authorizer
    handler.abstracted_fs = CutFS
    handler.use_sendfile = False  # the cut file must be read through its wrapper
    handler.auth_failed_timeout = 0  # a wrong password is refused at once, not after 3 s
    handler.passive_ports = None
    handler.masquerade_address = None
    server = ThreadedFTPServer(("127.0.0.1", 0), handler)
    print("port %d" % server.address[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())

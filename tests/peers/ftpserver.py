#!/usr/bin/env python3
"""A local FTP server for the tests: 127.0.0.1 on a free port, one user.

    ftpserver.py ROOT USER PASSWORD [--cut NAME:BYTES]...

Prints "port N" once it listens and serves until stdin closes (the test ends
it by closing stdin or killing it). --cut sends only the first BYTES bytes of
the file NAME while its size is still reported in full, as a download cut
short does.
"""
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class CutFile:
    def __init__(self, f, limit):
        self._f = f
        self._left = limit
        self.name = f.name
        self.closed = False

    def read(self, n=-1):
        if self._left <= 0:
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
    rest = args[3:]
    while rest:
        if rest[0] == "--cut" and len(rest) > 1:
            name, size = rest[1].rsplit(":", 1)
            cuts[name] = int(size)
            rest = rest[2:]
        else:
            print("unknown argument " + rest[0], file=sys.stderr)
            return 2

    class CutFS(AbstractedFS):
        def open(self, filename, mode):
            f = super().open(filename, mode)
            limit = cuts.get(os.path.basename(filename))
            if limit is not None and "r" in mode:
                return CutFile(f, limit)
            return f

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = CutFS
    handler.use_sendfile = False  # the cut file must be read through its wrapper
    handler.auth_failed_timeout = 0  # a wrong password is refused at once, not after 3 s
    handler.passive_ports = None
    handler.masquerade_address = None
    server = FTPServer(("127.0.0.1", 0), handler)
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

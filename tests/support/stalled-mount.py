#!/usr/bin/env python3
"""A small FUSE file system for the tests, as a network share that stopped answering looks.

Usage: stalled-mount.py MOUNT_POINT SPEC CONTROL_FOLDER

SPEC is a JSON file: {"files": {name: base64 content}, "stalled": [name, ...]}. The files are
read-only; a read of a stalled file does not answer until CONTROL_FOLDER holds "release-NAME" or
"release". Each read that waits first adds a line with the file's name to CONTROL_FOLDER/waiting. Everything else answers at once.
"""
import base64
import errno
import json
import os
import stat
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations  # Debian's name of fusepy


class StalledShare(Operations):
    def __init__(self, files, stalled, control):
        self.files = files
        self.stalled = set(stalled)
        self.control = control
        self.log_lock = threading.Lock()
        self.started = time.time()

    def getattr(self, path, fh=None):
        times = dict(st_atime=self.started, st_mtime=self.started, st_ctime=self.started)
        if path == "/":
            return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2, **times)
        content = self.files.get(path[1:])
        if content is None:
            raise FuseOSError(errno.ENOENT)
        return dict(st_mode=stat.S_IFREG | 0o644, st_nlink=1, st_size=len(content), **times)

    def readdir(self, path, fh):
        return [".", ".."] + sorted(self.files)

    def open(self, path, flags):
        if path[1:] not in self.files:
            raise FuseOSError(errno.ENOENT)
        return 0

    def read(self, path, size, offset, fh):
        name = path[1:]
        released = [os.path.join(self.control, f) for f in ("release", "release-" + name)]
        if name in self.stalled and not any(os.path.exists(f) for f in released):
            with self.log_lock, open(os.path.join(self.control, "waiting"), "a") as log:
                log.write(name + "\n")
            while not any(os.path.exists(f) for f in released):
                time.sleep(0.02)
        return self.files[name][offset:offset + size]


def main():
    mount_point, spec_file, control = sys.argv[1:4]
    with open(spec_file) as f:
        spec = json.load(f)
    files = {name: base64.b64decode(data) for name, data in spec["files"].items()}
    # Reads go to the file system every time, so a stalled file never answers from the cache.
    FUSE(StalledShare(files, spec["stalled"], control), mount_point, foreground=True, nothreads=False,
         ro=True, direct_io=True)


if __name__ == "__main__":
    main()

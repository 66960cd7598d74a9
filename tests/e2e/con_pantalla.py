#!/usr/bin/env python3
"""Runs one command with an X server of its own, a session bus of its own and a temporary home, for tests
of the shell that need a real GTK window but not the program:

    con_pantalla.py <command> [arguments...]

Exits with the command's status; Xvfb's output goes to standard error."""

import os
import shutil
import subprocess
import sys
import tempfile

from entorno import arrancar_xvfb, terminar_grupo


def principal(orden):
    casa = tempfile.mkdtemp(prefix="sendal-pantalla-")
    xvfb = None
    try:
        xvfb, pantalla = arrancar_xvfb(sys.stderr)
        # WebKit keeps caches and data under the home; no accessibility bus to wait for under Xvfb.
        entorno = dict(os.environ, DISPLAY=pantalla, HOME=casa, XDG_CACHE_HOME=os.path.join(casa, "cache"),
                       XDG_DATA_HOME=os.path.join(casa, "datos"), NO_AT_BRIDGE="1")
        return subprocess.run(["dbus-run-session", "--", *orden], env=entorno, stdin=subprocess.DEVNULL).returncode
    finally:
        if xvfb is not None:
            terminar_grupo(xvfb)
        shutil.rmtree(casa, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(principal(sys.argv[1:]))

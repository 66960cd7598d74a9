#!/usr/bin/env python3
"""The installed program on the X server that xvfb-run started, with a temporary home of its own: its
window shows, and its page answers `estado` through the bridge as a program that has connected nothing."""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from entorno import EntornoSendal, esperar  # noqa: E402  (the end-to-end tests' harness, found above)

ESTADO_SIN_CONEXION = {
    "conectado": False, "nodo": None, "puerto_socks": 10808, "puerto_http": 10809, "duracion_s": None,
    "inicio_unix": None, "subida_bytes": 0, "bajada_bytes": 0, "subida_bps": 0, "bajada_bps": 0,
    "killswitch_activo": None, "ipv6_bloqueado": None, "dns_protegido": None,
}


def xwininfo(*argumentos):
    return subprocess.run(["xwininfo", *argumentos], capture_output=True, text=True).stdout


def ventana_visible():
    # GTK names an unmapped leader window after the program too; the one shown is viewable.
    ventanas = [linea.split()[0] for linea in xwininfo("-root", "-tree").splitlines() if '"Sendal":' in linea]
    return any("Map State: IsViewable" in xwininfo("-id", ventana) for ventana in ventanas)


with EntornoSendal("/usr/bin/sendal", servidor_x=os.environ["DISPLAY"]) as entorno:
    if not esperar(ventana_visible, 30):
        raise SystemExit("no window named Sendal is viewable on " + os.environ["DISPLAY"])
    print(f"the window \"Sendal\" is viewable on {os.environ['DISPLAY']}")
    estado = entorno.invocar("estado")
    print("estado:", json.dumps(estado))
    if estado != ESTADO_SIN_CONEXION:
        raise SystemExit("estado answered other than a program that has connected nothing")

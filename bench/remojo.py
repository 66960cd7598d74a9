#!/usr/bin/env python3
"""The program left idle after its intro for a set time, as a user leaves it open: the anonymous memory
of each of its processes sampled all along, and the CPU each spends over the last minute. Prints one JSON
object on standard output.

    remojo.py --sendal <program> [--minutos N] [--intervalo S] [--conectado] [--variable NOMBRE=VALOR]...

--conectado: the page connects first, through the stand-in core beside the program (the build must have
the desktop proxy backend); the desktop's proxy settings live in GSettings' keyfile backend inside the
temporary home, as in the connected end-to-end test. --variable adds to the program's environment.

Figures, per process (the program, WebKit's web and network processes, the core when connected):
- anonimo_kib: `Anonymous:` of /proc/<pid>/smaps_rollup at each sample (kB), which other processes that
  share libraries cannot move;
- kib_por_hora: the slope of the least-squares line through the samples taken after the first
  ASENTAMIENTO_S seconds (the page's first minute fills caches once), in kB per hour;
- cpu_pct: user + system time, with the children it has reaped (the statistics queries of a connected
  program), over the last VENTANA_CPU_S seconds, in percent of one core; despertares_por_s: the
  wakeups a second of its threads over the same seconds (voluntary context switches).
Run this inside a network namespace with only loopback up (bench/run does).
"""

import argparse
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from entorno import EntornoSendal, descendientes, esperar  # noqa: E402
from uso_proceso import cpu_s, despertares, despertares_entre  # noqa: E402

PLAZO_INTRO_S = 30
ASENTAMIENTO_S = 120
VENTANA_CPU_S = 60
ENLACE = ("vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@127.0.0.1:443?security=reality"
          "&pbk=rT7kz0Qm3YwV9eHs2LpN_a8Gd5uJcXq1Fb6Ei4Ko-Zw&sid=5f0c93d6e2a84c1d&type=tcp#Casa")
# The connected build changes the desktop's proxy: GNOME's settings, in a keyfile inside the test's home.
# The driver and the program talk over loopback through GIO, which then must resolve no proxy at all.
VARIABLES_CONECTADO = {"GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "ubuntu:GNOME",
                       "GIO_USE_PROXY_RESOLVER": "dummy"}


def anonimo_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as archivo:
        for linea in archivo:
            if linea.startswith("Anonymous:"):
                return int(linea.split()[1])
    raise ValueError(f"sin Anonymous: en /proc/{pid}/smaps_rollup")


def pendiente_por_hora(muestras):
    """Least-squares slope of (seconds, kB) pairs, in kB per hour."""
    n = len(muestras)
    if n < 2:
        return None
    media_t = sum(t for t, _ in muestras) / n
    media_v = sum(v for _, v in muestras) / n
    varianza = sum((t - media_t) ** 2 for t, _ in muestras)
    covarianza = sum((t - media_t) * (v - media_v) for t, v in muestras)
    return 3600 * covarianza / varianza


# The processes that live as long as the window; the sandbox's own helpers (bwrap, xdg-dbus-proxy) hold
# no memory of note.
MEDIDOS = ("WebKitWebProces", "WebKitNetworkPr", "xray")


def procesos(entorno):
    """The program and those of its descendants that are measured, each named by its kernel name (the
    program as "sendal")."""
    programa = entorno.pid_programa()
    return {programa: "sendal", **{pid: nombre for pid, nombre in descendientes(programa) if nombre in MEDIDOS}}


def conectar(sesion):
    """Connects through the page, as a user does: the link, "Usar", the main button, and back to the
    connection tab, where the connected disc turns."""
    def pulsar(selector):
        sesion.pulsar(sesion.buscar(selector))
    pulsar("#pestana-nodos")
    pulsar(".importar summary")
    sesion.escribir(sesion.buscar("#enlace"), ENLACE)
    pulsar("#btn-validar")
    if not esperar(lambda: sesion.ejecutar("return !document.getElementById('btn-usar').disabled;"), 10):
        raise TimeoutError("el enlace no se valida")
    pulsar("#btn-usar")
    pulsar("#btn-conectar")
    estado = lambda: sesion.ejecutar("return document.getElementById('nucleo').dataset.estado;")
    if not esperar(lambda: estado() == "conectado", 15):
        raise RuntimeError(f"no conecta: el disco dice {estado()!r}")
    pulsar("#pestana-conexion")


def remojar(binario, segundos, intervalo, conectado, variables):
    if conectado:
        variables = {**VARIABLES_CONECTADO, **variables}
    with EntornoSendal(binario, variables=variables) as entorno:
        sesion = entorno.sesion
        if not esperar(lambda: sesion.ejecutar("return document.getElementById('intro').hidden;"), PLAZO_INTRO_S,
                       paso=0.25):
            raise TimeoutError("la intro no termina")
        if conectado:
            conectar(sesion)
        # From here on nothing touches the window until the end.
        vivos = procesos(entorno)
        inicio = time.monotonic()
        muestras = {pid: [] for pid in vivos}
        cpu_final = {}
        fin = inicio + segundos
        inicio_cpu = fin - VENTANA_CPU_S
        siguiente = inicio
        while True:
            ahora = time.monotonic()
            for pid in vivos:
                muestras[pid].append((ahora - inicio, anonimo_kib(pid)))
            if ahora >= fin:
                break
            if not cpu_final and ahora + intervalo > inicio_cpu:
                time.sleep(max(0.0, inicio_cpu - time.monotonic()))
                cpu_final = {pid: (time.monotonic(), cpu_s(pid), despertares(pid)) for pid in vivos}
            siguiente = min(siguiente + intervalo, fin)
            time.sleep(max(0.0, siguiente - time.monotonic()))
        figuras = {}
        for pid, nombre in vivos.items():
            t0, c0, d0 = cpu_final[pid]
            transcurrido = time.monotonic() - t0
            serie = muestras[pid]
            figuras[f"{nombre} {pid}"] = {
                "nombre": nombre,
                "anonimo_kib": [v for _, v in serie],
                "tiempos_s": [round(t) for t, _ in serie],
                "kib_por_hora": pendiente_por_hora([(t, v) for t, v in serie if t >= ASENTAMIENTO_S]),
                "cpu_pct": 100 * (cpu_s(pid) - c0) / transcurrido,
                "despertares_por_s": despertares_entre(d0, despertares(pid)) / transcurrido,
            }
        if procesos(entorno).keys() != vivos.keys():
            raise RuntimeError(f"el arbol de procesos cambio: {vivos} → {procesos(entorno)}")
        return figuras


def principal():
    analizador = argparse.ArgumentParser()
    analizador.add_argument("--sendal", required=True)
    analizador.add_argument("--minutos", type=float, default=60)
    analizador.add_argument("--intervalo", type=float, default=30, help="seconds between samples")
    analizador.add_argument("--conectado", action="store_true")
    analizador.add_argument("--variable", action="append", default=[], help="NOMBRE=VALOR for the program")
    opciones = analizador.parse_args()
    if opciones.minutos * 60 < ASENTAMIENTO_S + 2 * opciones.intervalo:
        analizador.error(f"too short: the samples after the first {ASENTAMIENTO_S} s make the slope")
    variables = dict(v.split("=", 1) for v in opciones.variable)
    figuras = remojar(opciones.sendal, opciones.minutos * 60, opciones.intervalo, opciones.conectado, variables)
    json.dump(figuras, sys.stdout, ensure_ascii=False)
    print()


if __name__ == "__main__":
    principal()

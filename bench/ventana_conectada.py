#!/usr/bin/env python3
"""The connected window beside the disconnected one, in the three ways a window is left: active (it has the
focus), not active (another window covers it and has the focus) and minimised. Prints one JSON object on
standard output.

    ventana_conectada.py --conectada <program> --desconectada <program>

The connected program needs the desktop proxy backend and the stand-in core beside it, as the connected
soak (bench/remojo.py). Each program runs under an X server of its own with openbox managing it, driven
through WebKitWebDriver with a temporary home as the end-to-end tests do. The connected one connects
through the page's bridge, and the next poll paints the connected disc: WebDriver's clicks would leave
WebKit a pointer inside the view that no user leaves there. Then, case by case, the same is done to both
windows at once (nothing, another window over the whole screen, the window minimised), SOSIEGO_S seconds
pass (a pointer crossing the view makes WebKit show its overlay scrollbar and fade it out again, repainting
its strip at the display's rate meanwhile; docs/performance.md), and both process trees are measured side
by side over MEDIDA_S seconds.

Figures per case and program: cpu_pct, user + system time of the process tree with the children it has
reaped (the connected program's statistics queries), in percent of one core; cpu_por_proceso, the same by
process name; despertares_por_s, the wakeups a second of each process name's threads (voluntary context
switches). Run this inside a network namespace with only loopback up (bench/run does): the connected
program takes the fixed listener ports.
"""

import argparse
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from entorno import EntornoSendal, esperar  # noqa: E402
from gestor_ventanas import PantallaConGestor  # noqa: E402
from remojo import ENLACE, PLAZO_INTRO_S, VARIABLES_CONECTADO  # noqa: E402
from uso_proceso import campos_stat, cpu_s, despertares, despertares_entre  # noqa: E402
from ventana import arbol  # noqa: E402

SOSIEGO_S = 15
MEDIDA_S = 60
CASOS = ("activa", "tapada", "minimizada")


class Ventana:
    """One program under its own Xvfb and openbox."""

    def __init__(self, binario, variables):
        self.binario, self.variables = binario, variables
        self.x = self.entorno = None

    def __enter__(self):
        try:
            self.x = PantallaConGestor().__enter__()
            self.entorno = EntornoSendal(self.binario, variables=self.variables, servidor_x=self.x.pantalla)
            self.entorno.arrancar()
            self.sesion = self.entorno.sesion
            if not esperar(lambda: self.sesion.ejecutar("return document.getElementById('intro').hidden;"),
                           PLAZO_INTRO_S, paso=0.25):
                raise TimeoutError("la intro no termina")
            self.propia = self.x.xdotool("getactivewindow")
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *_):
        if self.entorno is not None:
            self.entorno.parar()
        if self.x is not None:
            self.x.__exit__()

    def conectar(self):
        if not self.entorno.invocar("conectar", {"enlace": ENLACE})["conectado"]:
            raise RuntimeError("no conecta")
        disco = lambda: self.sesion.ejecutar("return document.getElementById('nucleo').dataset.estado;")
        if not esperar(lambda: disco() == "conectado", 10):
            raise RuntimeError(f"el disco dice {disco()!r}")

    def llevar_a(self, caso):
        """Puts the window in `caso` and checks that the page sees it so."""
        if caso == "tapada":
            self.x.tapar()
            visto = "return !document.hasFocus() && document.visibilityState === 'visible';"
        elif caso == "minimizada":
            self.x.destapar()
            self.x.xdotool("windowminimize", "--sync", self.propia)
            visto = "return document.visibilityState === 'hidden';"
        else:
            visto = "return document.hasFocus();"
        if not esperar(lambda: self.sesion.ejecutar(visto), 10):
            raise RuntimeError(f"la pagina no se ve {caso}")

    def procesos(self):
        return arbol(self.entorno.pid_programa())


def muestra(procesos):
    cuentas = {}
    for pid in procesos:
        try:
            cuentas[pid] = (campos_stat(pid)[0], cpu_s(pid), despertares(pid))
        except (FileNotFoundError, ProcessLookupError):
            continue
    return time.monotonic(), cuentas


def cifras(antes, despues):
    (t0, a), (t1, b) = antes, despues
    cpu, veces = {}, {}
    for pid, (nombre, c, d) in b.items():
        if pid in a:
            cpu[nombre] = cpu.get(nombre, 0) + 100 * (c - a[pid][1]) / (t1 - t0)
            veces[nombre] = veces.get(nombre, 0) + despertares_entre(a[pid][2], d) / (t1 - t0)
    return {"cpu_pct": sum(cpu.values()), "cpu_por_proceso": cpu, "despertares_por_s": veces}


def medir(conectada, desconectada):
    ventanas = {"conectada": conectada, "desconectada": desconectada}
    figuras = {}
    for caso in CASOS:
        for ventana in ventanas.values():
            ventana.llevar_a(caso)
        time.sleep(SOSIEGO_S)
        procesos = {nombre: ventana.procesos() for nombre, ventana in ventanas.items()}
        antes = {nombre: muestra(p) for nombre, p in procesos.items()}
        time.sleep(MEDIDA_S)
        figuras[caso] = {nombre: cifras(antes[nombre], muestra(p)) for nombre, p in procesos.items()}
    return figuras


def principal():
    analizador = argparse.ArgumentParser()
    analizador.add_argument("--conectada", required=True)
    analizador.add_argument("--desconectada", required=True)
    opciones = analizador.parse_args()
    with Ventana(opciones.conectada, VARIABLES_CONECTADO) as conectada, \
            Ventana(opciones.desconectada, {}) as desconectada:
        conectada.conectar()
        figuras = medir(conectada, desconectada)
    json.dump(figuras, sys.stdout, ensure_ascii=False)
    print()


if __name__ == "__main__":
    principal()

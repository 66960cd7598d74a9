#!/usr/bin/env python3
"""The program with the real network core beside it and a real Reality node on loopback (the test's own,
tests/e2e/nodo_reality.py), in its window under Xvfb. Prints one JSON object on standard output.

    nucleo_real.py --sendal <program with the desktop backend> --nucleo-real <xray> [--megas N]

Figures:
- cpu_pct_desconectado, cpu_pct_conectado: user + system time of the whole process tree (the program with
  the children it reaped, the statistics queries among them, its web processes, the core) over 60 s, from
  10 s after the intro, then again from 10 s after connecting through the page;
- despertares_desconectado, despertares_conectado: the tree's wakeups a second over the same windows;
- conectar_ms: the connect command as the page calls it, from its start to its answer;
- primer_byte_ms: from the connect command's start to the first byte of a page fetched through the tunnel
  right after its answer;
- tunel_mb_s, directo_mb_s: a download of --megas MB (default 200) through the SOCKS5 listener and the node,
  and the same straight from the web server over loopback, in MB a second.
Run this inside a network namespace with only loopback up (bench/run does).
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from entorno import EntornoSendal, descendientes, esperar  # noqa: E402
from nodo_reality import NodoReality, instalar_programa, poner_nucleo  # noqa: E402
from remojo import VARIABLES_CONECTADO  # noqa: E402
from uso_proceso import cpu_s, despertares, despertares_entre  # noqa: E402

ASENTAMIENTO_S = 10
VENTANA_S = 60


def arbol(entorno):
    programa = entorno.pid_programa()
    return [programa, *(pid for pid, _ in descendientes(programa))]


def medir_arbol(entorno):
    """CPU in % of a core and wakeups a second of the whole tree over VENTANA_S, after ASENTAMIENTO_S."""
    time.sleep(ASENTAMIENTO_S)
    pids = arbol(entorno)
    antes = {pid: (cpu_s(pid), despertares(pid)) for pid in pids}
    inicio = time.monotonic()
    time.sleep(VENTANA_S)
    transcurrido = time.monotonic() - inicio
    if sorted(arbol(entorno)) != sorted(pids):
        raise RuntimeError("el arbol de procesos cambio durante la medida")
    cpu = sum(cpu_s(pid) - antes[pid][0] for pid in pids)
    veces = sum(despertares_entre(antes[pid][1], despertares(pid)) for pid in pids)
    return 100 * cpu / transcurrido, veces / transcurrido


def curl(url, *opciones):
    """curl's own timings of a download whose body is thrown away: (seconds to the first byte, bytes a second)."""
    salida = subprocess.run(["curl", "--silent", "--show-error", "--fail", "--max-time", "300", *opciones,
                             "--output", "/dev/null", "--write-out", "%{time_starttransfer} %{speed_download}", url],
                            check=True, capture_output=True, text=True).stdout.split()
    return float(salida[0]), float(salida[1])


def medir(programa, nucleo, megas):
    directorio = tempfile.mkdtemp(prefix="sendal-banco-")
    try:
        binario = instalar_programa(programa, directorio)
        poner_nucleo(directorio, lambda ruta: shutil.copy(nucleo, ruta), con_geoip=True)
        with open(os.path.join(directorio, "nodo.txt"), "ab") as registro, \
                NodoReality(nucleo, directorio, registro) as nodo, \
                EntornoSendal(binario, variables=VARIABLES_CONECTADO) as entorno:
            if not esperar(lambda: entorno.sesion.ejecutar("return document.getElementById('intro').hidden;"), 30,
                           paso=0.25):
                raise TimeoutError("la intro no termina")
            figuras = {}
            figuras["cpu_pct_desconectado"], figuras["despertares_desconectado"] = medir_arbol(entorno)

            inicio = time.monotonic()
            estado = entorno.invocar("conectar", {"enlace": nodo.enlace_tcp()})
            respuesta = time.monotonic()
            if estado.get("conectado") is not True:
                raise RuntimeError(f"no conecta: {estado}")
            primer_byte, _ = curl(nodo.url("/pagina"), "--socks5-hostname", "127.0.0.1:10808")
            figuras["conectar_ms"] = 1000 * (respuesta - inicio)
            figuras["primer_byte_ms"] = 1000 * (respuesta - inicio + primer_byte)

            figuras["cpu_pct_conectado"], figuras["despertares_conectado"] = medir_arbol(entorno)

            tamano = megas * 1_000_000
            _, tunel = curl(nodo.url(f"/relleno/{tamano}"), "--socks5-hostname", "127.0.0.1:10808")
            _, directo = curl(f"http://127.0.0.1:{nodo.puerto_web}/relleno/{tamano}", "--noproxy", "*")
            figuras["tunel_mb_s"], figuras["directo_mb_s"] = tunel / 1e6, directo / 1e6
            entorno.invocar("desconectar")
            return figuras
    finally:
        shutil.rmtree(directorio, ignore_errors=True)


def principal():
    analizador = argparse.ArgumentParser()
    analizador.add_argument("--sendal", required=True)
    analizador.add_argument("--nucleo-real", required=True)
    analizador.add_argument("--megas", type=int, default=200)
    opciones = analizador.parse_args()
    json.dump(medir(opciones.sendal, opciones.nucleo_real, opciones.megas), sys.stdout)
    print()


if __name__ == "__main__":
    principal()

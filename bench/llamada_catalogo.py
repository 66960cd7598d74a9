#!/usr/bin/env python3
"""The obtener_catalogo call as the page makes it, against a mirror on loopback. Prints one JSON object
on standard output.

    llamada_catalogo.py --sendal <program> --catalogo <document> --puerto N [--llamadas N]

The program must be built with its first mirror at https://127.0.0.1:<puerto>, the test authority
tests/catalog/fixtures/ca_prueba.pem among its roots and the public half of firma_prueba.pem as its
catalog key (bench/run builds it so). The mirror is tests/catalog/espejos_prueba.py serving the
document and its signature, made here with that key.

Figures:
- llamada_ms: median, over the calls, of `await puente.invocar("obtener_catalogo")` in the page, from
  the call to the parsed value: download, signature check, reading, the answer written, carried over the
  bridge and parsed by the page. The timed calls come after a first one, which is reported apart.
- primera_ms: that first call, the first download since the program started, which finds every
  process's memory fresh. It is made once the intro has handed over (no animation left on the page), as a
  user's first click on the catalog button comes after it: during the hand-over's last second its frames
  are painted on the CPU where there is no GPU, by the same threads that carry the answer.
- pico_mib: the most the program's resident memory (its own process, where the command runs) rose above
  what it was before a call, during that call, the first one included (VmHWM after a reset, less VmRSS
  before).
- respuesta_bytes: the answer's size (ASCII JSON text, as the program writes it); nodos: the nodes it
  holds.
- curl_ms: median time of curl fetching the document and its signature from the same mirror over one
  connection, as a whole process: the transfer alone.
Run this inside a network namespace with only loopback up (bench/run does).
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(RAIZ, "tests", "e2e"))

from entorno import EntornoSendal, esperar  # noqa: E402
from espejo_firmado import FIXTURAS, arrancar_espejo  # noqa: E402

PLAZO_INTRO_S = 60

_LLAMADA = """
    const inicio = performance.now();
    const catalogo = await puente.invocar("obtener_catalogo");
    return performance.now() - inicio;
"""

# The answer's size is that of the same value written as the program writes it: JSON.stringify's form,
# with DEL and every UTF-16 unit beyond ASCII as a \u escape. Measured on a call of its own after the
# timed ones, so that the garbage of these copies is not collected during a timed call.
_TAMANO = """
    const catalogo = await puente.invocar("obtener_catalogo");
    const texto = JSON.stringify(catalogo);
    return [catalogo.nodes.length, texto.length + 5 * (texto.match(/[\\u007f-\\uffff]/g) ?? []).length];
"""


def kib_de(pid, campo):
    with open(f"/proc/{pid}/status") as estado:
        for linea in estado:
            if linea.startswith(campo):
                return int(linea.split()[1])
    raise KeyError(campo)


def medir_curl(puerto, veces):
    base = f"https://127.0.0.1:{puerto}/servers.json"
    orden = ["curl", "-sS", "--fail", "--cacert", os.path.join(FIXTURAS, "ca_prueba.pem"),
             "-o", os.devnull, base, "-o", os.devnull, base + ".sig"]
    subprocess.run(orden, check=True)
    tiempos = []
    for _ in range(veces):
        inicio = time.perf_counter()
        subprocess.run(orden, check=True)
        tiempos.append((time.perf_counter() - inicio) * 1000)
    return statistics.median(tiempos)


def medir_llamadas(binario, veces):
    with EntornoSendal(binario) as entorno:
        if not esperar(lambda: entorno.sesion.ejecutar("return document.getElementById('intro').hidden;"),
                       PLAZO_INTRO_S, paso=0.25):
            raise TimeoutError("la intro no termina")
        if not esperar(lambda: entorno.sesion.ejecutar("return document.getAnimations().length === 0;"),
                       PLAZO_INTRO_S, paso=0.25):
            raise TimeoutError("la pagina no termina de animar la entrega de la intro")
        pid = entorno.pid_programa()
        tiempos, picos = [], []
        for _ in range(1 + veces):
            with open(f"/proc/{pid}/clear_refs", "w") as reinicio:
                reinicio.write("5")
            antes = kib_de(pid, "VmRSS:")
            tiempos.append(entorno.sesion.ejecutar_async(_LLAMADA))
            picos.append((kib_de(pid, "VmHWM:") - antes) / 1024)
        nodos, respuesta = entorno.sesion.ejecutar_async(_TAMANO)
    return {"primera_ms": tiempos[0], "llamada_ms": statistics.median(tiempos[1:]), "llamadas_ms": tiempos[1:],
            "pico_mib": max(picos), "picos_mib": picos, "nodos": nodos, "respuesta_bytes": respuesta}


def principal():
    analizador = argparse.ArgumentParser()
    analizador.add_argument("--sendal", required=True)
    analizador.add_argument("--catalogo", required=True)
    analizador.add_argument("--puerto", type=int, required=True)
    analizador.add_argument("--llamadas", type=int, default=5)
    opciones = analizador.parse_args()

    with tempfile.TemporaryDirectory(prefix="sendal-espejo-") as directorio:
        espejo = arrancar_espejo(directorio, os.path.abspath(opciones.catalogo), opciones.puerto)
        try:
            figuras = {"curl_ms": medir_curl(opciones.puerto, opciones.llamadas)}
            figuras.update(medir_llamadas(opciones.sendal, opciones.llamadas))
        finally:
            espejo.stdin.close()
            espejo.wait()
    json.dump(figuras, sys.stdout)
    print()


if __name__ == "__main__":
    principal()

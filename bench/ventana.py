#!/usr/bin/env python3
"""The windowed figures, for the program, for WebKitGTK's MiniBrowser showing a static copy of the
same page (the page files with the build settings filled in, plus bench/puente_falso.js answering as
the program did in this run), and for a bare MiniBrowser, with its defaults, showing a one-line static
page. Each runs under its own Xvfb with a temporary home, like the end-to-end tests. Prints one JSON
object on standard output.

    ventana.py --sendal <program> --pagina <build dir>/src/shell/pagina --ui <repo>/ui [--arranques N]

Figures, for the program and the static copy:
- arranque_ms: from the moment the launcher hands over to the program (exec) to the page's
  DOMContentLoaded, which is when the page's module script has run and made its first estado call;
  the wall clock of the launcher against performance.timeOrigin + the navigation timing;
- memoria_mib: proportional set size (PSS) of the process and all its descendants (WebKit's web and
  network processes), 10 s after the intro has gone;
- cpu_pct: user + system time of that process tree (with the children it reaps) over the next 60 s, in
  percent of one core; cpu_por_proceso: the same by process name; despertares_por_s: the wakeups a
  second of each process name's threads over the same 60 s (voluntary context switches).
For the bare MiniBrowser, memoria_mib and cpu_pct, counted from its page's load instead of the intro.

The program is driven through WebKitWebDriver, as the end-to-end tests do; MiniBrowser ignores the
address it is given when automated, so it is started directly and the fake bridge reports its times to
the local server of the static copy.
Run this inside a network namespace with only loopback up (bench/run does): the page asks for the
catalog, which must not leave the machine.
"""

import argparse
import functools
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from entorno import EntornoSendal, esperar  # noqa: E402
from webdriver import ErrorScript  # noqa: E402
from uso_proceso import campos_stat, cpu_s, despertares, despertares_entre  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
TRAS_INTRO_S = 10
REPOSO_S = 60
PLAZO_INTRO_S = 30
# The bare reference's page; its image request tells the local server that the page has loaded.
PAGINA_DE_UNA_LINEA = ('<!doctype html><html lang="es"><title>Una línea</title><p>Una línea de texto.</p>'
                       '<img src="marca?que=carga&amp;valor=1" alt=""></html>\n')
# The commands the page calls on its own while it starts and idles; the fake bridge answers them.
COMANDOS_DE_LA_PAGINA = ("estado", "info_privacidad", "obtener_catalogo", "url_donacion")

# Notes its own pid and the wall clock, then becomes the program: the pid is the root of the process
# tree that is measured, and the time is the start.
_LANZADOR = """#!/usr/bin/env python3
import os, sys, time
with open({registro!r}, "w") as registro:
    registro.write(f"{{os.getpid()}} {{time.time()!r}}\\n")
os.execv({binario!r}, [{binario!r}, *sys.argv[1:]])
"""


# --- the process tree in /proc ---------------------------------------------------------------------------

def arbol(raiz):
    """The pid `raiz` and all its live descendants."""
    hijos = {}
    for entrada in os.listdir("/proc"):
        if entrada.isdigit():
            try:
                hijos.setdefault(int(campos_stat(entrada)[1][1]), []).append(int(entrada))
            except (FileNotFoundError, ProcessLookupError):
                continue
    pendientes, todos = [raiz], []
    while pendientes:
        pid = pendientes.pop()
        todos.append(pid)
        pendientes.extend(hijos.get(pid, []))
    return todos


def nombres(pids):
    return sorted(campos_stat(pid)[0] for pid in pids)


def pss_mib(pids):
    total_kib = 0
    for pid in pids:
        with open(f"/proc/{pid}/smaps_rollup") as archivo:
            for linea in archivo:
                if linea.startswith("Pss:"):
                    total_kib += int(linea.split()[1])
    return total_kib / 1024


def medir_reposo(raiz):
    """Memory 10 s after the intro has gone, then CPU over the next REPOSO_S seconds, in all and by process
    name (the processes of one name added up); nothing else touches the window."""
    time.sleep(TRAS_INTRO_S)
    procesos = arbol(raiz)
    memoria = pss_mib(procesos)
    antes = {pid: (cpu_s(pid), despertares(pid)) for pid in procesos}
    inicio = time.monotonic()
    time.sleep(REPOSO_S)
    despues = {pid: (cpu_s(pid), despertares(pid)) for pid in procesos}
    transcurrido = time.monotonic() - inicio
    por_proceso, despertares_por_proceso = {}, {}
    for pid in procesos:
        nombre = campos_stat(pid)[0]
        por_proceso[nombre] = por_proceso.get(nombre, 0) + 100 * (despues[pid][0] - antes[pid][0]) / transcurrido
        despertares_por_proceso[nombre] = (despertares_por_proceso.get(nombre, 0)
                                           + despertares_entre(antes[pid][1], despues[pid][1]) / transcurrido)
    return {"memoria_mib": memoria, "cpu_pct": sum(por_proceso.values()), "cpu_por_proceso": por_proceso,
            "despertares_por_s": despertares_por_proceso,
            "procesos": nombres(procesos)}


# --- the program ---------------------------------------------------------------------------------------

def _instalar_lanzador(entorno):
    """The launcher, in the environment's directory; the base class's output and exit status files stay
    empty, as the launcher leaves the program's output where its parent sends it."""
    directorio, binario = entorno.dir, entorno.binario
    entorno.ruta_salida = os.path.join(directorio, "programa.txt")
    entorno._ruta_estado = os.path.join(directorio, "estado-salida.txt")
    ruta = os.path.join(directorio, "lanzador")
    with open(ruta, "w") as archivo:
        archivo.write(_LANZADOR.format(registro=os.path.join(directorio, "inicio.txt"), binario=binario))
    os.chmod(ruta, 0o755)
    return ruta


def _inicio(directorio):
    with open(os.path.join(directorio, "inicio.txt")) as archivo:
        pid, instante = archivo.read().split()
    return int(pid), float(instante)


class SendalCronometrado(EntornoSendal):
    """The program as the end-to-end tests start it, behind a launcher that notes when it started."""

    def _instalar_lanzador(self):
        return _instalar_lanzador(self)

    def inicio(self):
        return _inicio(self.dir)


def medir_sendal(binario, completo):
    with SendalCronometrado(binario) as entorno:
        pid, instante = entorno.inicio()
        origen, dcl = entorno.sesion.ejecutar(
            "const n = performance.getEntriesByType('navigation')[0];"
            "return [performance.timeOrigin, n.domContentLoadedEventStart];")
        figuras = {"arranque_ms": origen + dcl - instante * 1000}
        if not completo:
            return figuras
        if not esperar(lambda: entorno.sesion.ejecutar("return document.getElementById('intro').hidden;"),
                       PLAZO_INTRO_S, paso=0.25):
            raise TimeoutError("la intro no termina")
        figuras.update(medir_reposo(pid))
        figuras["ventana"] = "{}x{}".format(*entorno.sesion.ejecutar("return [innerWidth, innerHeight];"))
        respuestas = {}
        for nombre in COMANDOS_DE_LA_PAGINA:
            try:
                respuestas[nombre] = {"valor": entorno.invocar(nombre)}
            except ErrorScript as rechazo:
                respuestas[nombre] = {"error": rechazo.valor}
        figuras["respuestas"] = respuestas
        return figuras


# --- MiniBrowser on the static copy ----------------------------------------------------------------------

def copia_estatica(destino, pagina, ui, respuestas):
    """The page as the program serves it, with the fake bridge loaded before the page's module script."""
    with open(os.path.join(pagina, "index.html"), encoding="utf-8") as archivo:
        html = archivo.read()
    modulo = '<script type="module" src="main.js"></script>'
    if modulo not in html:
        raise ValueError("index.html ya no carga main.js como se espera")
    with open(os.path.join(destino, "index.html"), "w", encoding="utf-8") as archivo:
        archivo.write(html.replace(modulo, '<script src="puente-falso.js"></script>\n' + modulo))
    for nombre in ("disco.js", "formatos.js", "intro.css", "intro.js", "main.js", "styles.css"):
        shutil.copy(os.path.join(ui, nombre), destino)
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "puente_falso.js"), encoding="utf-8") as archivo:
        falso = archivo.read()
    marca = "{} /* RESPUESTAS */"
    if marca not in falso:
        raise ValueError("puente_falso.js no tiene el hueco de las respuestas")
    with open(os.path.join(destino, "puente-falso.js"), "w", encoding="utf-8") as archivo:
        archivo.write(falso.replace(marca, json.dumps(respuestas, ensure_ascii=False)))


class ServidorLocal:
    """Serves a directory over HTTP on loopback, from a thread of this process (outside the measured tree),
    and keeps what the fake bridge reports to marca?que=...&valor=... in `marcas`."""

    def __init__(self, directorio):
        self.marcas = {}
        manejador = functools.partial(_Manejador, directory=directorio, marcas=self.marcas)
        self._servidor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), manejador)
        self.base = f"http://127.0.0.1:{self._servidor.server_address[1]}/"
        self._hilo = threading.Thread(target=self._servidor.serve_forever, daemon=True)

    def __enter__(self):
        self._hilo.start()
        return self

    def __exit__(self, *_):
        self._servidor.shutdown()
        self._servidor.server_close()

    def marca(self, que, plazo=PLAZO_INTRO_S):
        """The value the fake bridge reported for `que`, waiting for it up to `plazo` seconds."""
        valor = esperar(lambda: self.marcas.get(que), plazo, paso=0.05)
        if valor is None:
            raise TimeoutError(f"MiniBrowser no anota {que}")
        return valor


class _Manejador(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, marcas, **kwargs):
        self._marcas = marcas
        super().__init__(*args, **kwargs)

    def do_GET(self):
        ruta, _, consulta = self.path.partition("?")
        if ruta != "/marca":
            super().do_GET()
            return
        campos = urllib.parse.parse_qs(consulta)
        self._marcas[campos["que"][0]] = campos["valor"][0]
        self.send_response(204)
        self.end_headers()

    def log_message(self, *_):
        pass


class MiniBrowserCronometrado(EntornoSendal):
    """MiniBrowser with `opciones` on the address (by default a private, ephemeral session), in the same
    kind of X server and home as the program."""

    def __init__(self, direccion, opciones=("--private",)):
        super().__init__(MINIBROWSER)
        self.direccion = direccion
        self.opciones = list(opciones)

    def arrancar(self):
        self.dir = tempfile.mkdtemp(prefix="sendal-banco-")
        try:
            self._registro = open(os.path.join(self.dir, "registro.txt"), "ab")
            entorno = self._preparar_casa()
            entorno["DISPLAY"] = self._arrancar_xvfb()
            # Its process group is ended by parar(), as the driver's is for the program.
            self._driver = subprocess.Popen(
                ["dbus-run-session", "--", _instalar_lanzador(self), *self.opciones, self.direccion],
                env=entorno, stdin=subprocess.DEVNULL, stdout=self._registro, stderr=self._registro,
                start_new_session=True)
        except BaseException:
            self.parar()
            raise

    def inicio(self):
        return esperar(lambda: os.path.exists(os.path.join(self.dir, "inicio.txt")) and _inicio(self.dir), 20)


def medir_minibrowser(servidor, completo):
    servidor.marcas.clear()
    with MiniBrowserCronometrado(servidor.base + "index.html") as navegador:
        pid, instante = navegador.inicio()
        figuras = {"arranque_ms": float(servidor.marca("dcl")) - instante * 1000,
                   "primer_estado_ms": float(servidor.marca("primer-estado")) - instante * 1000}
        if not completo:
            return figuras
        servidor.marca("intro-fin")
        figuras.update(medir_reposo(pid))
        figuras["ventana"] = servidor.marca("ventana")
        return figuras


def medir_minibrowser_desnudo(servidor):
    servidor.marcas.clear()
    with MiniBrowserCronometrado(servidor.base + "una-linea.html", opciones=()) as navegador:
        pid, _ = navegador.inicio()
        servidor.marca("carga")
        return medir_reposo(pid)


# --- all three, several starts for the first two ---------------------------------------------------------

def con_pagina_viva(medicion, intentos=3):
    """A full measurement whose process tree still held a web process at its end. MiniBrowser composites
    with Mesa's software GL here, which now and then crashes its web process (a segfault in swrast_dri.so);
    the figures of a browser left without its page would be no reference, so that measurement is taken
    again."""
    for intento in range(1, intentos + 1):
        figuras = medicion()
        if "WebKitWebProces" in figuras["procesos"]:
            return figuras
        print(f"sin proceso de la pagina al medir (intento {intento}): {figuras['procesos']}", file=sys.stderr)
    raise RuntimeError("el proceso de la pagina termino en cada intento")


def medir(medicion, arranques):
    """One full measurement and further starts; the start time is the median of all of them."""
    completa = con_pagina_viva(lambda: medicion(True))
    tiempos = [completa["arranque_ms"]] + [medicion(False)["arranque_ms"] for _ in range(arranques - 1)]
    completa["arranques_ms"] = tiempos
    completa["arranque_ms"] = statistics.median(tiempos)
    return completa


def principal():
    analizador = argparse.ArgumentParser()
    analizador.add_argument("--sendal", required=True)
    analizador.add_argument("--pagina", required=True, help="the directory of the configured index.html")
    analizador.add_argument("--ui", required=True)
    analizador.add_argument("--arranques", type=int, default=5)
    opciones = analizador.parse_args()

    sendal = medir(lambda completo: medir_sendal(opciones.sendal, completo), opciones.arranques)
    directorio = tempfile.mkdtemp(prefix="sendal-copia-estatica-")
    try:
        copia_estatica(directorio, opciones.pagina, opciones.ui, sendal.pop("respuestas"))
        with open(os.path.join(directorio, "una-linea.html"), "w", encoding="utf-8") as archivo:
            archivo.write(PAGINA_DE_UNA_LINEA)
        with ServidorLocal(directorio) as servidor:
            minibrowser = medir(lambda completo: medir_minibrowser(servidor, completo),
                                opciones.arranques)
            desnudo = con_pagina_viva(lambda: medir_minibrowser_desnudo(servidor))
    finally:
        shutil.rmtree(directorio, ignore_errors=True)
    json.dump({"sendal": sendal, "minibrowser": minibrowser, "minibrowser_desnudo": desnudo}, sys.stdout,
              ensure_ascii=False)
    print()


if __name__ == "__main__":
    principal()

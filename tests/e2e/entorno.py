"""The real Sendal window for end-to-end tests: its own X server, its own WebDriver, its own home.

    with EntornoSendal(binario) as entorno:
        entorno.sesion.ejecutar_async('return await puente.invocar("url_donacion");')

`PruebaSendal` is a unittest base class that keeps one running window for all the tests of a class, and
`principal()` the entry point of a test file (arguments --sendal <program> [--binarios <build dir>]);
register a new file in CMakeLists.txt with sendal_prueba_e2e().

What a test can do through `sesion` (webdriver.Sesion) and the environment:
- the page: `entorno.pagina_sin_intro()` loads it anew with the intro ended, `entorno.saltar_intro()` ends it;
- page state: `ejecutar(script, *args)` runs a function body; `ejecutar_async(body, *args)` runs an async
  body (await the page's promises); `entorno.invocar(nombre, args)` calls a command as the page does;
- clicks and typing: `buscar(css)`, `pulsar(elemento)`, `escribir(elemento, texto)`, `texto(elemento)`;
  keys pressed on whatever has the focus, as the keyboard does: `teclas("\\ue004")` (Tab);
- screenshots: `captura(ruta)` answers the PNG; `PruebaSendal.dir_capturas()` is <build dir>/e2e-capturas;
- window size: `cambiar_rect_ventana(width=520, height=620)` (the window never goes below its minimum);
  `cerrar_ventana()` closes it as the user does (the session ends with it);
- reduced motion: `EntornoSendal(..., movimiento_reducido=True)` or `movimiento_reducido = True` on a
  PruebaSendal subclass: the desktop asks for less motion (GTK's gtk-enable-animations=false in the test
  home), which WebKitGTK shows to the page as prefers-reduced-motion: reduce;
- the system browser: a fake one records every address handed to it, `entorno.aperturas()`;
- the network: `OyenteLocal` counts connections to a loopback port, to prove that nothing arrives, or
  holds them unanswered as a hanging server;
- the program: `entorno.salida_programa()`, and `entorno.estado_salida()` once it has ended;
  `entorno.cerrar_pantalla()` ends its X server under it, as a logout does;
  `entorno.pid_programa()` and `descendientes(pid)` find it and the processes it started, and
  `entorno.procesos_web()` its web processes;
- how it starts: `prefijo` (on EntornoSendal or a PruebaSendal subclass) is a command line the driver, and
  so the program, is started through, e.g. to give them a mount namespace of their own; `variables` adds
  to the program's environment, and `al_preparar(variables)` runs once the test home exists, before the
  program starts, with the environment the program will get (DISPLAY included, and with lector_pantalla the
  session bus), to put settings in place or start a screen reader;
- after the program: `entorno.variables_programa` is that environment, for starting it again by hand;
- assistive technology: `lector_pantalla=True` (or on a PruebaSendal subclass) puts the window on the
  accessibility bus of the environment's own session bus, which `variables_lector()` lets a screen reader
  (lector.py) reach. Without it the toolkit's accessibility bridge is off.
"""

import argparse
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from webdriver import Sesion, esperar_driver

DIRECCION_PAGINA = "sendal://app/index.html"

# The fake system browser records every address it is handed; nothing is fetched.
_NAVEGADOR_FALSO = """#!/usr/bin/env python3
import sys
with open({registro!r}, "a", encoding="utf-8") as registro:
    registro.write(sys.argv[1] + "\\n")
"""

_ESQUEMAS_NAVEGADOR = ("http", "https", "mailto", "tel")

# WebKitWebDriver starts the program with its output discarded; this stand-in in front of it keeps the
# output and the exit status for the test.
_LANZADOR = """#!/usr/bin/env python3
import subprocess, sys
with open({salida!r}, "ab") as salida:
    estado = subprocess.run([{binario!r}, *sys.argv[1:]], stdin=subprocess.DEVNULL, stdout=salida,
                            stderr=salida).returncode
with open({estado!r}, "w") as archivo:
    archivo.write(str(estado))
sys.exit(0 if estado >= 0 else 1)
"""


def puerto_libre():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as zocalo:
        zocalo.bind(("127.0.0.1", 0))
        return zocalo.getsockname()[1]


def tamano_png(png):
    """Width and height from a PNG's header."""
    if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
        raise ValueError("no es un PNG")
    return struct.unpack(">II", png[16:24])


def esperar(condicion, plazo, paso=0.1):
    """Polls `condicion` until it answers something true or `plazo` seconds pass; answers its last value."""
    limite = time.monotonic() + plazo
    while True:
        valor = condicion()
        if valor or time.monotonic() > limite:
            return valor
        time.sleep(paso)


class OyenteLocal:
    """A TCP listener on loopback that only counts who connects: a test points something at it to prove
    that nothing arrives. `puerto` 0 takes a free one. `mudo`: each connection is kept open and never
    answered, as a server that hangs."""

    def __init__(self, puerto=0, mudo=False):
        self._zocalo = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._zocalo.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._zocalo.bind(("127.0.0.1", puerto))
        self._zocalo.listen(8)
        self._zocalo.settimeout(0.2)
        self.puerto = self._zocalo.getsockname()[1]
        self.conexiones = 0
        self._mudo = mudo
        self._abiertas = []
        self._parar = threading.Event()
        self._hilo = threading.Thread(target=self._aceptar, daemon=True)

    def _aceptar(self):
        while not self._parar.is_set():
            try:
                conexion, _ = self._zocalo.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            self.conexiones += 1
            if self._mudo:
                self._abiertas.append(conexion)
            else:
                conexion.close()

    def abiertas(self):
        """How many of the kept connections the other side has not closed."""
        return sum(1 for conexion in self._abiertas if _sigue_abierta(conexion))

    def __enter__(self):
        self._hilo.start()
        return self

    def __exit__(self, *_):
        self._parar.set()
        self._hilo.join()
        for conexion in self._abiertas:
            conexion.close()
        self._zocalo.close()


_TCP_ESTABLISHED = 1


def _sigue_abierta(conexion):
    # The kernel's own view: once the other side closes or resets, the state leaves ESTABLISHED, whatever
    # unread data still waits in the socket.
    return conexion.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 1)[0] == _TCP_ESTABLISHED


class EntornoSendal:
    """Starts Xvfb on a free display (unless given a server), WebKitWebDriver on a free port, and through it
    the program (with SENDAL_AUTOMATIZACION=1 and a temporary home); `sesion` drives the window. Always
    cleans up.

    movimiento_reducido: the desktop asks for less motion (GTK's gtk-enable-animations=false, which
    WebKitGTK reports to the page as prefers-reduced-motion: reduce).
    prefijo: the command line the driver, and so the program, is started through.
    servidor_x: the DISPLAY of an X server already running (xvfb-run's, say) to use instead of an Xvfb of
    its own.
    """

    def __init__(self, binario, movimiento_reducido=False, pantalla="1280x1024x24", variables=None, prefijo=None,
                 al_preparar=None, lector_pantalla=False, servidor_x=None):
        self.binario = os.path.abspath(binario)
        self.servidor_x = servidor_x
        self.movimiento_reducido = movimiento_reducido
        self.lector_pantalla = lector_pantalla
        self.prefijo = list(prefijo or [])
        self.tamano_pantalla = pantalla
        self.variables = dict(variables or {})
        self.al_preparar = al_preparar
        self.variables_programa = None
        self.dir = None
        self.sesion = None
        self._xvfb = None
        self._driver = None
        self._bus = None
        self._registro = None

    # --- lifecycle -------------------------------------------------------------------------------------

    def __enter__(self):
        self.arrancar()
        return self

    def __exit__(self, tipo, *_):
        if tipo is not None:
            self.volcar_registro()
        self.parar()

    def arrancar(self):
        self.dir = tempfile.mkdtemp(prefix="sendal-e2e-")
        try:
            # Append mode: every process writes at the end, whatever the others did.
            self._registro = open(os.path.join(self.dir, "registro.txt"), "ab")
            entorno = self._preparar_casa()
            entorno["DISPLAY"] = self.servidor_x or self._arrancar_xvfb()
            if self.lector_pantalla:
                # A screen reader must reach the same bus, and may start before the program, as a user's does.
                self._bus, entorno["DBUS_SESSION_BUS_ADDRESS"] = arrancar_avisando(
                    "dbus-daemon", ["dbus-daemon", "--session", "--nofork"], "--print-address=", self._registro,
                    env=entorno)
            if self.al_preparar is not None:
                self.al_preparar(dict(entorno))
            base = self._arrancar_driver(entorno)
            self.variables_programa = dict(entorno)
            self.sesion = Sesion(base, {"alwaysMatch": {"webkitgtk:browserOptions": {
                "binary": self._instalar_lanzador(), "args": []}}})
            self.sesion.fijar_esperas(script_ms=30000, carga_ms=10000)
            self.esperar_pagina()
        except BaseException:
            self.volcar_registro()
            self.parar()
            raise

    def parar(self):
        # With the program gone the driver would wait for it in vain.
        if self.sesion is not None and self.estado_salida() is None:
            try:
                self.sesion.cerrar()
            except Exception:  # the driver may already be gone; what follows kills everything anyway
                pass
        self.sesion = None
        # The driver's process group holds the program and WebKit's processes it started; the session bus's
        # holds the services it started, the accessibility bus among them.
        for proceso in (self._driver, self._bus, self._xvfb):
            if proceso is not None:
                terminar_grupo(proceso)
        self._driver = self._bus = self._xvfb = None
        if self._registro is not None:
            self._registro.close()
            self._registro = None
        if self.dir is not None and os.environ.get("SENDAL_E2E_CONSERVAR") != "1":
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None

    def _preparar_casa(self):
        rutas = {nombre: os.path.join(self.dir, nombre) for nombre in
                 ("casa", "datos", "config", "cache", "estado", "run")}
        for ruta in rutas.values():
            os.makedirs(ruta, mode=0o700)
        self._instalar_navegador_falso(rutas["datos"], rutas["config"])
        if self.movimiento_reducido:
            os.makedirs(os.path.join(rutas["config"], "gtk-3.0"))
            with open(os.path.join(rutas["config"], "gtk-3.0", "settings.ini"), "w") as ajustes:
                ajustes.write("[Settings]\ngtk-enable-animations=false\n")
        entorno = {k: v for k, v in os.environ.items()
                   if k not in ("WAYLAND_DISPLAY", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        entorno.update({
            "SENDAL_AUTOMATIZACION": "1",
            "HOME": rutas["casa"],
            "XDG_DATA_HOME": rutas["datos"],
            "XDG_CONFIG_HOME": rutas["config"],
            "XDG_CACHE_HOME": rutas["cache"],
            "XDG_STATE_HOME": rutas["estado"],
            "XDG_RUNTIME_DIR": rutas["run"],
            "GDK_BACKEND": "x11",
        })
        if not self.lector_pantalla:
            entorno["NO_AT_BRIDGE"] = "1"  # no accessibility bus to wait for under Xvfb
        entorno.update(self.variables)
        return entorno

    def _instalar_navegador_falso(self, datos, config):
        self.ruta_aperturas = os.path.join(self.dir, "aperturas.txt")
        navegador = os.path.join(self.dir, "navegador-falso")
        with open(navegador, "w") as archivo:
            archivo.write(_NAVEGADOR_FALSO.format(registro=self.ruta_aperturas))
        os.chmod(navegador, 0o755)
        os.makedirs(os.path.join(datos, "applications"))
        tipos = "".join(f"x-scheme-handler/{esquema};" for esquema in _ESQUEMAS_NAVEGADOR)
        with open(os.path.join(datos, "applications", "navegador-falso.desktop"), "w") as entrada:
            entrada.write("[Desktop Entry]\nType=Application\nName=Navegador falso\nNoDisplay=true\n"
                          f"Exec={navegador} %u\nMimeType={tipos}\n")
        with open(os.path.join(config, "mimeapps.list"), "w") as lista:
            lista.write("[Default Applications]\n")
            for esquema in _ESQUEMAS_NAVEGADOR:
                lista.write(f"x-scheme-handler/{esquema}=navegador-falso.desktop\n")

    def _instalar_lanzador(self):
        self.ruta_salida = os.path.join(self.dir, "programa.txt")
        self._ruta_estado = os.path.join(self.dir, "estado-salida.txt")
        lanzador = os.path.join(self.dir, "sendal")
        with open(lanzador, "w") as archivo:
            archivo.write(_LANZADOR.format(binario=self.binario, salida=self.ruta_salida, estado=self._ruta_estado))
        os.chmod(lanzador, 0o755)
        return lanzador

    def _arrancar_xvfb(self):
        self._xvfb, pantalla = arrancar_xvfb(self._registro, self.tamano_pantalla)
        return pantalla

    def _arrancar_driver(self, entorno):
        puerto = puerto_libre()
        # Without a screen reader's bus, a session bus of its own, ended with the driver's group: otherwise D-Bus
        # would start one for the X display, and the accessibility bus WebKit asks for, that outlive the test.
        envoltorio = [] if self.lector_pantalla else ["dbus-run-session", "--"]
        self._driver = subprocess.Popen(
            [*self.prefijo, *envoltorio, "WebKitWebDriver", f"--port={puerto}"], env=entorno,
            stdin=subprocess.DEVNULL, stdout=self._registro, stderr=self._registro, start_new_session=True)
        base = f"http://127.0.0.1:{puerto}"
        esperar_driver(base, plazo=20)
        return base

    # --- helpers for tests -----------------------------------------------------------------------------

    def esperar_pagina(self, plazo=20):
        """Waits until the page has loaded and the bridge is in place."""
        def lista():
            estado = self.sesion.ejecutar(
                "return [document.readyState, typeof window.puente, location.href];")
            return estado[0] == "complete" and estado[1] == "object" and estado[2].startswith("sendal://app/")
        if not esperar(lista, plazo):
            raise TimeoutError("la pagina no termina de cargar")

    def pagina_sin_intro(self):
        """Loads the page anew and ends its intro through the page (not the pointer: the intro may already be
        closing by itself), then waits until the overlay is gone."""
        self.sesion.ir_a(DIRECCION_PAGINA)
        self.esperar_pagina()
        self.saltar_intro()

    def saltar_intro(self, plazo=5):
        self.sesion.ejecutar("document.getElementById('saltar-intro').click();")
        if not esperar(lambda: self.sesion.ejecutar("return document.getElementById('intro').hidden;"), plazo):
            raise TimeoutError("la intro no termina")

    def variables_lector(self):
        """The environment a screen reader needs to reach the window: its display, session bus and runtime
        directory (only with lector_pantalla)."""
        return {nombre: self.variables_programa[nombre] for nombre in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}

    def invocar(self, nombre, args=None):
        """Calls a command through window.puente; answers its value or raises ErrorScript with the text."""
        if args is None:
            return self.sesion.ejecutar_async("return await puente.invocar(arguments[0]);", nombre)
        return self.sesion.ejecutar_async("return await puente.invocar(arguments[0], arguments[1]);", nombre, args)

    def cerrar_pantalla(self):
        """Ends the environment's own X server, as a logout ends the session's: the program loses its display."""
        terminar_grupo(self._xvfb)
        self._xvfb = None

    def aperturas(self):
        """The addresses the system browser was handed so far, in order."""
        try:
            with open(self.ruta_aperturas, encoding="utf-8") as registro:
                return registro.read().splitlines()
        except FileNotFoundError:
            return []

    def registro(self):
        """What Xvfb and the driver wrote so far."""
        return _leer(self._registro.name)

    def salida_programa(self):
        """What the program wrote to its standard output and error so far."""
        return _leer(self.ruta_salida)

    def pid_programa(self):
        """The program's pid, found among the driver's descendants; None while it is not running."""
        programa = os.path.realpath(self.binario)
        for pid, _ in descendientes(self._driver.pid):
            try:
                if os.readlink(f"/proc/{pid}/exe") == programa:
                    return pid
            except OSError:  # gone meanwhile
                continue
        return None

    def procesos_web(self):
        """The pids of the program's web processes (WebKit starts them as it needs them)."""
        programa = self.pid_programa()
        if programa is None:
            return []
        return [pid for pid, nombre in descendientes(programa) if nombre == NOMBRE_PROCESO_WEB]

    def estado_salida(self):
        """The program's exit status once it has ended (negative: the signal that ended it), else None."""
        texto = _leer(self._ruta_estado)
        return int(texto) if texto else None

    def volcar_registro(self, lineas=40):
        if self._registro is not None:
            for titulo, texto in (("Xvfb y WebKitWebDriver", self.registro()), ("el programa", self.salida_programa())):
                print(f"--- {titulo} ---", *texto.splitlines()[-lineas:], sep="\n", file=sys.stderr)


NOMBRE_PROCESO_WEB = "WebKitWebProces"  # the kernel keeps 15 characters of the name


def _leer(ruta):
    try:
        with open(ruta, "rb") as archivo:
            return archivo.read().decode(errors="replace")
    except FileNotFoundError:
        return ""


def arrancar_avisando(nombre, orden, opcion, registro, **opciones):
    """Starts a server in a process group of its own that writes one line to the descriptor given with
    `opcion` once it is ready; its output goes to `registro`. Answers the process and that line."""
    lector, escritor = os.pipe()
    try:
        proceso = subprocess.Popen(
            [*orden, f"{opcion}{escritor}"], pass_fds=(escritor,), stdin=subprocess.DEVNULL,
            stdout=registro, stderr=registro, start_new_session=True, **opciones)
        os.close(escritor)
        escritor = None
        linea = b""
        limite = time.monotonic() + 20
        while not linea.endswith(b"\n"):
            if not select.select([lector], [], [], max(0.0, limite - time.monotonic()))[0]:
                terminar_grupo(proceso)
                raise TimeoutError(f"{nombre} no dice donde escucha")
            trozo = os.read(lector, 256)
            if not trozo:
                raise RuntimeError(f"{nombre} termino al arrancar")
            linea += trozo
        return proceso, linea.decode().strip()
    finally:
        os.close(lector)
        if escritor is not None:
            os.close(escritor)


def arrancar_xvfb(registro, pantalla="1280x1024x24"):
    """Xvfb on a free display: answers the process and its DISPLAY."""
    proceso, numero = arrancar_avisando(
        "Xvfb", ["Xvfb", "-screen", "0", pantalla, "-nolisten", "tcp", "-displayfd"], "", registro)
    return proceso, ":" + numero


def descendientes(pid):
    """(pid, command name) of every living process below `pid`, from /proc."""
    hijos = {}
    for entrada in os.listdir("/proc"):
        if not entrada.isdigit():
            continue
        try:
            with open(f"/proc/{entrada}/stat") as stat:
                linea = stat.read()
        except OSError:  # gone meanwhile
            continue
        # The name sits in parentheses and may hold any character, so the fields after it are found from
        # the last closing one.
        nombre = linea[linea.index("(") + 1:linea.rindex(")")]
        padre = int(linea[linea.rindex(")") + 2:].split()[1])
        hijos.setdefault(padre, []).append((int(entrada), nombre))
    encontrados, pendientes = [], [pid]
    while pendientes:
        for hijo in hijos.get(pendientes.pop(), []):
            encontrados.append(hijo)
            pendientes.append(hijo[0])
    return encontrados


def hilos(pid):
    """The names of the living threads of process `pid`, from /proc."""
    nombres = set()
    for tarea in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tarea}/comm", encoding="utf-8") as nombre:
                nombres.add(nombre.read().strip())
        except OSError:  # ended meanwhile
            continue
    return nombres


def terminar_grupo(proceso):
    for senal, plazo in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
        try:
            os.killpg(proceso.pid, senal)
        except ProcessLookupError:
            pass
        try:
            proceso.wait(timeout=plazo)
            break
        except subprocess.TimeoutExpired:
            continue
    # The leader may be gone while others of its group are not.
    try:
        os.killpg(proceso.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class PruebaSendal(unittest.TestCase):
    """One running window shared by the tests of a class. Subclasses may set `movimiento_reducido`,
    `prefijo`, `variables` and `lector_pantalla`, and define `al_preparar`."""

    binario = None  # set by principal()
    binarios = None
    espejos = None  # the catalog mirrors the program was built with, when the test was given them
    cliente_gio = None
    nucleo_real = None  # the real core, for the tests that run it
    movimiento_reducido = False
    prefijo = None
    variables = None
    lector_pantalla = False

    @classmethod
    def al_preparar(cls, variables):
        """Runs before the program starts, with its environment; subclasses put settings in place here."""

    @classmethod
    def setUpClass(cls):
        cls.entorno = EntornoSendal(cls.binario, movimiento_reducido=cls.movimiento_reducido, prefijo=cls.prefijo,
                                    variables=cls.variables, al_preparar=cls.al_preparar,
                                    lector_pantalla=cls.lector_pantalla)
        cls.entorno.arrancar()
        cls.sesion = cls.entorno.sesion

    hubo_fallos = False

    @classmethod
    def tearDownClass(cls):
        if cls.hubo_fallos:
            cls.entorno.volcar_registro()
        cls.entorno.parar()

    def run(self, result=None):
        # Remembers a failure so that the class's clean-up shows what the processes wrote.
        antes = len(result.failures) + len(result.errors) if result is not None else 0
        resultado = super().run(result)
        if resultado is not None and len(resultado.failures) + len(resultado.errors) > antes:
            type(self).hubo_fallos = True
        return resultado

    def dir_capturas(self):
        """Where screenshots go: <build dir>/e2e-capturas, or the temporary directory."""
        base = self.binarios or tempfile.gettempdir()
        ruta = os.path.join(base, "e2e-capturas")
        os.makedirs(ruta, exist_ok=True)
        return ruta


def principal():
    analizador = argparse.ArgumentParser()
    analizador.add_argument("--sendal", required=True, help="the program under test")
    analizador.add_argument("--binarios", help="the build directory")
    analizador.add_argument("--espejos", nargs=3, help="the program's catalog mirror base URLs")
    analizador.add_argument("--cliente-gio", help="the GIO client that honours GNOME's proxy settings")
    analizador.add_argument("--nucleo-real", help="the real network core (scripts/nucleo-real)")
    opciones, resto = analizador.parse_known_args()
    PruebaSendal.binario = opciones.sendal
    PruebaSendal.binarios = opciones.binarios
    PruebaSendal.espejos = opciones.espejos
    PruebaSendal.cliente_gio = opciones.cliente_gio
    PruebaSendal.nucleo_real = opciones.nucleo_real
    unittest.main(argv=[sys.argv[0], *resto], verbosity=2)

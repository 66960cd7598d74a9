"""What a screen reader meets in the real window: the accessibility tree as WebKitGTK exposes it over AT-SPI,
read with pyatspi as Orca reads it, the events it sends, and real key presses on the window (xdotool).

    lector = Lector(entorno)          # an EntornoSendal started with lector_pantalla=True
    with lector.escuchar("object:state-changed:focused") as eventos:
        lector.teclas("Tab")
        eventos.esperar(lambda e: e.foco, 5)

Each reading starts again from the window's application, so a page loaded anew is read as it is now.
pyatspi comes with Debian's python3 (python3-pyatspi), so the files that use this run under /usr/bin/python3.
"""

import os
import subprocess
import time

IDENTIFICADOR = "tech.orvane.sendal"  # the program name, which AT-SPI shows as the application's name
# The text interface marks each embedded child with this character.
OBJETO_INCRUSTADO = "\ufffc"


class Nodo:
    """What a reader learns of one accessible: role, name, its own text, states and attributes."""

    def __init__(self, accesible):
        self.rol = accesible.getRoleName()
        self.nombre = accesible.name or ""
        try:
            texto = accesible.queryText()
            self.texto = texto.getText(0, -1).replace(OBJETO_INCRUSTADO, "")
        except NotImplementedError:
            self.texto = ""
        estados = accesible.getState()
        self.estados = {pyatspi.stateToString(estado) for estado in estados.getStates()}
        self.atributos = dict(par.split(":", 1) for par in accesible.getAttributes() if ":" in par)

    def __repr__(self):
        return f"[{self.rol}] {self.nombre!r} {self.texto!r}"


class Suceso:
    """One event as it arrived: its type, what it came from and, for an element added, the element."""

    def __init__(self, evento):
        self.tipo = evento.type
        self.fuente = Nodo(evento.source)
        self.detalle = evento.detail1
        self.anadido = Nodo(evento.any_data) if self.tipo.startswith("object:children-changed:add") else None
        # A focus moving in is reported on the element that gets it.
        self.foco = self.fuente if self.tipo == "object:state-changed:focused" and self.detalle == 1 else None

    def __repr__(self):
        return f"{self.tipo} {self.fuente} {self.anadido or ''}"


class Escucha:
    """The events of the types asked for, from registration to the end of the `with` block."""

    def __init__(self, tipos):
        self.tipos = tipos
        self.sucesos = []

    def _recibir(self, evento):
        try:
            self.sucesos.append(Suceso(evento))
        except Exception:  # the element is already gone (a page repainted); nothing was said of it
            pass

    def __enter__(self):
        pyatspi.Registry.registerEventListener(self._recibir, *self.tipos)
        return self

    def __exit__(self, *_):
        pyatspi.Registry.deregisterEventListener(self._recibir, *self.tipos)

    def esperar(self, condicion, plazo):
        """Lets events arrive until one meets `condicion` or `plazo` seconds pass; answers that event."""
        limite = time.monotonic() + plazo
        while True:
            for suceso in self.sucesos:
                if condicion(suceso):
                    return suceso
            if time.monotonic() > limite:
                return None
            bombear(0.05)

    def focos(self):
        return [suceso.foco for suceso in self.sucesos if suceso.foco is not None]


def bombear(segundos):
    """Runs the main loop that delivers AT-SPI events for a while."""
    contexto = GLib.MainContext.default()
    limite = time.monotonic() + segundos
    while time.monotonic() < limite:
        if not contexto.iteration(False):
            time.sleep(0.01)


class Lector:
    """A screen reader on the environment's accessibility bus."""

    def __init__(self, entorno):
        global pyatspi, GLib
        # libatspi finds the bus through these once, when it is first used.
        os.environ.update(entorno.variables_lector())
        import pyatspi
        from gi.repository import GLib
        self._ventana = None

    def aplicacion(self, plazo=20):
        limite = time.monotonic() + plazo
        while True:
            for aplicacion in pyatspi.Registry.getDesktop(0):
                if aplicacion is not None and aplicacion.name == IDENTIFICADOR:
                    return aplicacion
            if time.monotonic() > limite:
                raise TimeoutError("la aplicación no aparece en el bus de accesibilidad")
            time.sleep(0.2)

    def documento(self, plazo=20):
        """The page as the reader finds it, with nothing of an earlier reading cached."""
        limite = time.monotonic() + plazo
        while True:
            documento = pyatspi.findDescendant(self.aplicacion(), lambda a: a.getRoleName() == "document web")
            if documento is not None:
                documento.clear_cache()
                return documento
            if time.monotonic() > limite:
                raise TimeoutError("la página no aparece en el árbol")
            time.sleep(0.2)

    def nodos(self, raiz=None):
        """Every element of the page (or under `raiz`) in tree order, as the reader learns of it."""
        encontrados = []

        def recorrer(accesible):
            encontrados.append(Nodo(accesible))
            for hijo in accesible:
                if hijo is not None:
                    recorrer(hijo)

        recorrer(raiz or self.documento())
        return encontrados

    def buscar(self, condicion, raiz=None):
        """The first element of the page that meets `condicion` (on a Nodo), or None."""
        return next((nodo for nodo in self.nodos(raiz) if condicion(nodo)), None)

    def enfocado(self):
        """The element of the page that has the focus now, or None when it is outside the page."""
        return self.buscar(lambda nodo: "focused" in nodo.estados and nodo.rol != "document web")

    def escuchar(self, *tipos):
        return Escucha(tipos)

    def enfocar_ventana(self):
        """Gives the window the keyboard: without a window manager on the test's display, nobody else does."""
        if self._ventana is None:
            self._ventana = self._xdotool("search", "--sync", "--onlyvisible", "--name", "^Sendal$").split()[0]
        self._xdotool("windowfocus", "--sync", self._ventana)
        bombear(0.15)

    def teclas(self, *teclas):
        """Presses each key on the window, as the keyboard does (X key names: Tab, shift+Tab, Return, Right)."""
        self.enfocar_ventana()
        for tecla in teclas:
            self._xdotool("key", "--clearmodifiers", tecla)
            bombear(0.15)

    def _xdotool(self, *argumentos):
        # The test's own display, which __init__ put in the environment.
        return subprocess.run(["xdotool", *argumentos], check=True, capture_output=True, text=True, timeout=30).stdout

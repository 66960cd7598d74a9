"""The screen reader Debian ships, Orca, in front of the real window, and what it says, read from its own
speech log:

    orca = Orca(variables, directorio)    # the environment al_preparar gets with lector_pantalla=True
    orca.arrancar()                       # before the program, as a user's reader runs
    dicho = orca.teclas("Tab")            # what Orca said after the key, once it went quiet

Orca speaks through speech-dispatcher, which Orca starts itself as it does on a desktop; the test home holds
its settings: the generic output module running `true` for each message, and ALSA's null device for sound,
since a test machine has none. A window manager (openbox) gives the window the focus, so Orca follows it as
on a desktop. Keys are real X key presses (xdotool) on the focused window. Orca's settings are its defaults
but for key echo, which would say each key pressed.
"""

import json
import os
import re
import subprocess
import time

from entorno import PruebaSendal, esperar, terminar_grupo

_SPEECHD = """AddModule "nulo" "sd_generic" "nulo.conf"
DefaultModule nulo
DefaultLanguage "es"
AudioOutputMethod "alsa"
AudioALSADevice "null"
LogDir "{registro}"
"""
_MODULO_NULO = """GenericExecuteSynth "true"
AddVoice "es" "MALE1" "es"
GenericLanguage "es" "es" "utf-8"
"""
_PREFERENCIAS = {"enableKeyEcho": False}
# Orca writes its debug log through a buffer of several kilobytes, so what it said reaches the file only
# with what it logs later; its own customisation file, which it runs as it starts, flushes each line.
_PERSONALIZACION = "import orca.debug\norca.debug.debugFile.reconfigure(line_buffering=True)\n"

# One entry of the debug log per utterance: "<time> - SPEECH OUTPUT: '<text>'" then the voice; a line break
# in the text goes on in an indented line.
_DICHO = re.compile(r"^\S+ - SPEECH OUTPUT: '(.*?)'(?: voice=\S+)? ?\{[^\n]*\}$", re.M | re.S)
# Orca's first words once it runs, in the locale the test gives it.
ACTIVADO = "Lector de pantalla activado."
# The locale Orca and the program speak in: Orca's own words (roles, states) come out in Spanish, like the page.
LOCALE = {"LANG": "es_ES.UTF-8", "LANGUAGE": "es"}


class Orca:
    def __init__(self, variables, directorio):
        self.variables = {**variables, **LOCALE}
        self.directorio = directorio
        self.registro = os.path.join(directorio, "orca.log")
        self._procesos = []
        self._salida = None

    def arrancar(self):
        configuracion = os.path.join(self.variables["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(os.path.join(configuracion, "modules"))
        with open(os.path.join(configuracion, "speechd.conf"), "w") as archivo:
            archivo.write(_SPEECHD.format(registro=self.directorio))
        with open(os.path.join(configuracion, "modules", "nulo.conf"), "w") as archivo:
            archivo.write(_MODULO_NULO)
        preferencias = os.path.join(self.directorio, "orca")
        os.makedirs(preferencias)
        with open(os.path.join(preferencias, "user-settings.conf"), "w") as archivo:
            json.dump({"general": _PREFERENCIAS, "keybindings": {}, "pronunciations": {},
                       "profiles": {"default": {"profile": ["Default", "default"], **_PREFERENCIAS}}}, archivo)
        with open(os.path.join(preferencias, "orca-customizations.py"), "w") as archivo:
            archivo.write(_PERSONALIZACION)
        self._salida = open(os.path.join(self.directorio, "orca-salida.txt"), "ab")
        self._arrancar(["openbox"])
        # Orca refuses to start while another Orca of the same user runs anywhere on the machine (it looks for
        # one by name among all processes), and another test or user may run one: in a process namespace of
        # its own it sees only itself, and speech-dispatcher, which it starts, ends with it.
        self._arrancar(["unshare", "--pid", "--fork", "--mount-proc", "orca", "--debug-file", self.registro,
                        "--user-prefs", preferencias])
        if not esperar(lambda: ACTIVADO in self.dicho(), 30):
            raise TimeoutError(f"Orca no habla: {self.dicho()}")

    def _arrancar(self, orden):
        self._procesos.append(subprocess.Popen(orden, env=self.variables, stdin=subprocess.DEVNULL,
                                               stdout=self._salida, stderr=self._salida, start_new_session=True))

    def parar(self):
        for proceso in reversed(self._procesos):
            terminar_grupo(proceso)
        self._procesos = []
        if self._salida is not None:
            self._salida.close()
            self._salida = None

    def dicho(self):
        """Every utterance so far, in order, white space collapsed."""
        try:
            with open(self.registro, encoding="utf-8", errors="replace") as registro:
                return [" ".join(dicho.split()) for dicho in _DICHO.findall(registro.read())]
        except FileNotFoundError:
            return []

    def tras(self, accion, hasta=None, plazo=30, quieto=1.5):
        """What Orca says after `accion` runs: once `hasta` (on the list of utterances) holds, or right away
        without it, until `quieto` seconds pass with nothing more said."""
        antes = len(self.dicho())
        accion()
        nuevo = lambda: self.dicho()[antes:]
        if hasta is not None:
            esperar(lambda: hasta(nuevo()), plazo)
        cuenta, desde = len(nuevo()), time.monotonic()
        while time.monotonic() - desde < quieto:
            time.sleep(0.1)
            if len(nuevo()) != cuenta:
                cuenta, desde = len(nuevo()), time.monotonic()
        return nuevo()

    def teclas(self, *teclas, **opciones):
        """Presses the keys (X key names: Tab, shift+Tab, Return, Right, h) on the focused window and answers
        what Orca said after them."""
        def pulsar():
            for tecla in teclas:
                subprocess.run(["xdotool", "key", "--clearmodifiers", tecla], env=self.variables, check=True,
                               capture_output=True, timeout=30)
        return self.tras(pulsar, **opciones)


def frase(texto):
    """A text as Orca speaks it: it ends what it says with a full stop, unless it ends in a sign already."""
    return texto + "." if texto[-1:].isalnum() else texto


class PruebaConOrca(PruebaSendal):
    """One window with Orca running before it, as on a user's desktop; the page is loaded anew for each test,
    and what Orca says while it loads is not part of a test's words."""

    lector_pantalla = True
    variables = LOCALE
    orca = None

    @classmethod
    def al_preparar(cls, variables):
        cls.orca = Orca(variables, os.path.dirname(variables["HOME"]))
        cls.orca.arrancar()

    @classmethod
    def setUpClass(cls):
        try:
            super().setUpClass()
        except BaseException:
            if cls.orca is not None:
                cls.orca.parar()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.orca.parar()
        super().tearDownClass()

    def setUp(self):
        self.orca.tras(self.entorno.pagina_sin_intro)

    def enfocar(self, selector):
        """Puts the focus on an element, as Tab would; answers what Orca said of it."""
        return self.orca.tras(lambda: self.sesion.ejecutar("document.querySelector(arguments[0]).focus();", selector),
                              hasta=bool, plazo=10)

    def tecla(self, tecla, *esperado, plazo=10):
        """Presses a key and answers what Orca said after it: once it has said every utterance of `esperado`
        (or anything, without them), and then kept quiet."""
        hasta = (lambda dicho: all(texto in dicho for texto in esperado)) if esperado else bool
        return self.orca.teclas(tecla, hasta=hasta, plazo=plazo)

    def abrir_panel(self, panel):
        """Opens a panel as a click on its tab does; Orca says the tab newly selected, which is not part of
        what a test hears next."""
        pestana = f"pestana-{panel}"
        if self.sesion.ejecutar("return document.getElementById(arguments[0]).ariaSelected;", pestana) == "true":
            return
        nombre = self.sesion.ejecutar("return document.getElementById(arguments[0]).textContent;", pestana)
        self.orca.tras(lambda: self.sesion.ejecutar("document.getElementById(arguments[0]).click();", pestana),
                       hasta=lambda dicho: f"{nombre} pestaña de página." in dicho, plazo=10)

    def escribir_enlace(self, texto):
        """The link typed into the import form, opened, as WebDriver types (Orca hears no key of it)."""
        self.abrir_panel("nodos")
        self.sesion.ejecutar("document.querySelector('.importar').open = true;"
                             "document.getElementById('enlace').value = '';")
        self.sesion.escribir(self.sesion.buscar("#enlace"), texto)

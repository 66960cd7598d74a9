"""However a connection ends, the desktop's proxy settings come back: the real window, in a build that changes
them, for GNOME (GSettings' keyfile backend) and KDE (kioslaverc), each test with a window of its own.

- SIGTERM while connected (a logout, a shutdown): the settings exactly as before, the record and the core's
  configuration gone, and the process ended by the signal.
- The display closing while connected (its X server killed, as at a logout): the same, with status 1.
- The core killed while connected: the page's alert says so in its sentence, heard by a screen reader as
  an error is, and the settings are back by the time it does; the program goes on.
- Settings already on the listeners with no record (a run that could not put them back): a connect and a
  disconnect leave the proxy off, never the dead listeners."""

import contextlib
import os
import signal
import unittest

from entorno import EntornoSendal, PruebaSendal, descendientes, esperar, principal
from escritorios import ENLACE, Gnome, Kde, PaginaConectada
from lector import Lector

NUCLEO_DETENIDO = "El núcleo se detuvo y la conexión terminó; tus ajustes de proxy volvieron a como estaban."
# The alert line as it shows: its classes, whether hidden, and its text without the icon.
AVISO = """const aviso = document.getElementById('aviso');
           return [aviso.className, aviso.hidden, aviso.querySelector('.aviso__txt')?.textContent ?? ''];"""


class FinDeConexion(PaginaConectada):
    """The cases, for the desktop a subclass names in `escritorio`. The page's alert is the same on every
    desktop, and libatspi keeps the first accessibility bus it reaches for the whole process: the subclass
    with `con_lector` is the one that also listens as a screen reader."""

    escritorio = None
    con_lector = False

    def abrir(self, preparar, lector_pantalla=False):
        self.entorno = EntornoSendal(PruebaSendal.binario, variables=self.escritorio.variables, al_preparar=preparar,
                                     lector_pantalla=lector_pantalla)
        self.entorno.arrancar()
        self.addCleanup(self.entorno.parar)
        self.sesion = self.entorno.sesion

    def ajustes(self):
        return self.escritorio.leer(self.entorno.variables_programa)

    def nucleos(self):
        return [pid for pid, nombre in descendientes(self.entorno.pid_programa()) if nombre == "xray"]

    def conectar_en_la_pagina(self):
        """Connects through the page from the user's own settings; answers those settings."""
        antes = self.ajustes()
        self.elegir_enlace()
        self.pulsar_boton_principal("conectado")
        self.assertEqual(self.ajustes(), {**antes, **self.escritorio.LOCALES})
        self.assertTrue(self.hay_registro())
        return antes

    def como_antes(self, antes):
        """Everything of the user's is back, and nothing of the connection is left."""
        self.assertEqual(self.ajustes(), antes)
        if self.escritorio is Kde:
            self.assertEqual(Kde.archivo(self.entorno.variables_programa), Kde.ANTES, "every byte of the file")
        self.assertFalse(self.hay_registro())
        self.assertFalse(os.path.exists(os.path.join(self.datos(), "config.json")))

    def acabado_por_fuera(self, acabar, estado):
        self.abrir(self.escritorio.preparar)
        antes = self.conectar_en_la_pagina()
        nucleos = self.nucleos()
        self.assertEqual(len(nucleos), 1)
        acabar()
        self.assertTrue(esperar(lambda: self.entorno.estado_salida() is not None, 30), "the program did not end")
        self.assertEqual(self.entorno.estado_salida(), estado, self.entorno.salida_programa())
        self.assertFalse(os.path.exists(f"/proc/{nucleos[0]}"), "the core outlived the program")
        self.como_antes(antes)

    def test_sigterm_mientras_conectado(self):
        self.acabado_por_fuera(lambda: os.kill(self.entorno.pid_programa(), signal.SIGTERM), -signal.SIGTERM)

    def test_la_pantalla_se_cierra_mientras_conectado(self):
        self.acabado_por_fuera(self.entorno_cierra_pantalla, 1)

    def entorno_cierra_pantalla(self):
        self.entorno.cerrar_pantalla()

    def test_el_nucleo_muere_mientras_conectado(self):
        self.abrir(self.escritorio.preparar, lector_pantalla=self.con_lector)
        lector = Lector(self.entorno) if self.con_lector else None
        antes = self.conectar_en_la_pagina()
        with contextlib.ExitStack() as pila:
            escucha = None
            if lector is not None:
                # A reader has read the page before anything happens: WebKit speaks only of the objects it made.
                lector.nodos()
                escucha = pila.enter_context(lector.escuchar("object:children-changed:add"))
            os.kill(self.nucleos()[0], signal.SIGKILL)
            # Two polls, a second apart, and time for the page to hear back.
            aviso = lambda: self.sesion.ejecutar(AVISO)
            self.assertTrue(esperar(lambda: aviso() == ["aviso aviso--err", False, NUCLEO_DETENIDO], 5), aviso())
            self.como_antes(antes)
            if escucha is not None:
                # Heard as an error is: at once.
                suceso = escucha.esperar(lambda s: s.anadido is not None and s.anadido.texto == NUCLEO_DETENIDO, 30)
                self.assertIsNotNone(suceso, escucha.sucesos)
                self.assertEqual(suceso.anadido.atributos.get("container-live"), "assertive")
        self.assertEqual(self.estado_disco(), "desconectado")
        self.assertEqual(self.leer("estado-texto", "btn-conectar"), ["Túnel inactivo", "Establecer túnel seguro"])
        self.assertIsNone(self.entorno.estado_salida())

    def test_lo_que_ya_apunta_a_los_locales_sin_registro_acaba_sin_proxy(self):
        self.abrir(self.escritorio.preparar_en_locales)
        self.assertFalse(self.hay_registro())
        self.assertEqual(self.entorno.invocar("conectar", {"enlace": ENLACE})["conectado"], True)
        self.assertEqual(self.entorno.invocar("desconectar")["conectado"], False)
        ajustes = self.ajustes()
        self.assertTrue(self.escritorio.sin_proxy(ajustes), ajustes)
        self.assertFalse(self.hay_registro())


class FinDeConexionGnome(FinDeConexion, unittest.TestCase):
    escritorio = Gnome
    con_lector = True


class FinDeConexionKde(FinDeConexion, unittest.TestCase):
    escritorio = Kde


if __name__ == "__main__":
    principal()

"""The connected half in the real window, in a build that changes the desktop's own proxy settings.

GNOME: the settings live in GSettings' keyfile backend inside the test's home, so nothing of the
machine's own is touched, and `gsettings` (the real tool) reads them back. Before the program starts they
hold a manual proxy of the user's; the page connects to a loopback node through the stand-in core and
shows the connected state; a GIO client with GNOME's proxy resolver fetches a loopback page through the
core and the page's figures move; a second start leaves the running one alone; disconnecting puts back
exactly the settings from before; a program killed while connected leaves its record, and the next start
puts the settings back and says so. KDE: the same connect and restore against kioslaverc, read back with
KDE's own kreadconfig5, and the D-Bus signal KIO listens to."""

import hashlib
import http.server
import os
import signal
import subprocess
import threading
import time

from entorno import PruebaSendal, descendientes, esperar, principal
from escritorios import ENLACE, SIN_PROXY_PROPIO, Gnome, Kde, PaginaConectada

AVISO_RESTAURADO = "se restauro el proxy que quedo puesto de la sesion anterior"
YA_ABIERTO = ("no se pudo arrancar la aplicacion: ya hay otro Sendal abierto para este usuario y no se pudo traer "
              "su ventana al frente")
TAMANO_PAGINA = 300_000

class PaginaServida(http.server.BaseHTTPRequestHandler):
    """A loopback web server with one page of TAMANO_PAGINA bytes; counts the requests it answered."""
    peticiones = 0

    def do_GET(self):
        type(self).peticiones += 1
        self.send_response(200)
        self.send_header("Content-Length", str(TAMANO_PAGINA))
        self.end_headers()
        self.wfile.write(b"x" * TAMANO_PAGINA)

    def log_message(self, *_):
        pass


class Conectado(PaginaConectada, PruebaSendal):
    """What both desktops share: the program's files, a connect through the page, a start by hand."""

    # Only the GIO client below is pointed at GNOME's settings.
    variables = SIN_PROXY_PROPIO

    def bus_del_programa(self):
        with open(f"/proc/{self.entorno.pid_programa()}/environ", "rb") as entorno:
            variables = dict(linea.split(b"=", 1) for linea in entorno.read().split(b"\0") if b"=" in linea)
        return variables[b"DBUS_SESSION_BUS_ADDRESS"].decode()

    def arrancar_a_mano(self, bus=None, plazo=30):
        """Starts the program again with the test's environment: on the given session bus, or on a session bus
        of its own. Answers its exit status (None if it was still running at `plazo`) and its output."""
        variables = dict(self.entorno.variables_programa)
        variables.pop("SENDAL_AUTOMATIZACION", None)
        orden = [self.binario] if bus is not None else ["dbus-run-session", "--", self.binario]
        if bus is not None:
            variables["DBUS_SESSION_BUS_ADDRESS"] = bus
        proceso = subprocess.Popen(orden, env=variables, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        return proceso

    def terminar(self, proceso):
        try:
            os.killpg(proceso.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        return proceso.communicate()[0].decode(errors="replace")



class ConectadoGnome(Conectado):
    variables = Gnome.variables

    @classmethod
    def al_preparar(cls, variables):
        Gnome.preparar(variables)

    def gsettings(self):
        return Gnome.leer(self.entorno.variables_programa)

    def test_conectado_trafico_segundo_arranque_restauracion_y_caida(self):
        antes = self.gsettings()
        self.assertEqual(antes["org.gnome.system.proxy.http host"], "'Proxy.Antes.Example'")

        # Connect through the page: the disc, the node, the session start, the listeners, the button.
        self.elegir_enlace()
        self.pulsar_boton_principal("conectado")
        self.assertTrue(esperar(lambda: self.leer("v-inicio")[0] != "—", 5))
        self.assertEqual(self.leer("estado-texto", "nucleo-pie", "p-socks", "p-http", "btn-conectar"),
                         ["Túnel protegido", "Conectado a Casa", "127.0.0.1:10808", "127.0.0.1:10809", "Cortar túnel"])
        self.assertFalse(self.sesion.ejecutar("return document.getElementById('reloj').hidden;"))
        self.assertEqual(self.leer("aviso"), [""])
        self.assertEqual(self.gsettings(), {**antes, **Gnome.LOCALES}, "only the listeners and the mode change")
        self.assertTrue(self.hay_registro())

        # A GNOME application's traffic goes through the core, and the page's figures move.
        transferido = self.leer("v-total")[0]
        servidor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PaginaServida)
        hilo = threading.Thread(target=servidor.serve_forever, daemon=True)
        hilo.start()
        try:
            cliente = subprocess.run(
                [self.cliente_gio, "127.0.0.1", str(servidor.server_address[1])],
                env={**self.entorno.variables_programa, "GIO_USE_PROXY_RESOLVER": "gnome"},
                capture_output=True, text=True, timeout=60)
        finally:
            servidor.shutdown()
            servidor.server_close()
        resumen = hashlib.sha256(b"x" * TAMANO_PAGINA).hexdigest()
        self.assertEqual((cliente.returncode, cliente.stdout),
                         (0, f"proxy http://127.0.0.1:10809\ncuerpo {TAMANO_PAGINA}\nsha256 {resumen}\n"), cliente.stderr)
        self.assertEqual(PaginaServida.peticiones, 1)
        bajada = lambda: self.entorno.invocar("estado")["bajada_bytes"]
        self.assertTrue(esperar(lambda: bajada() >= TAMANO_PAGINA, 10), bajada())
        self.assertTrue(esperar(lambda: self.leer("v-total")[0] != transferido, 5), transferido)
        self.sesion.captura(os.path.join(self.dir_capturas(), "conectado.png"))

        # A second start on the same session bus hands over to this window and goes; without the bus, the
        # data directory's lock turns it away with its line. Neither touches the saved record.
        segundo = self.arrancar_a_mano(bus=self.bus_del_programa())
        try:
            self.assertEqual(segundo.wait(timeout=30), 0)
        finally:
            self.terminar(segundo)
        sin_bus = self.arrancar_a_mano(bus="unix:path=/nonexistent/bus")
        try:
            self.assertEqual(sin_bus.wait(timeout=30), 101)
        finally:
            salida = self.terminar(sin_bus)
        self.assertIn(YA_ABIERTO + "\n", salida)
        self.assertIsNotNone(self.entorno.pid_programa())
        self.assertTrue(self.hay_registro())
        self.assertEqual(self.estado_disco(), "conectado")

        # Disconnecting puts back exactly the user's settings.
        self.pulsar_boton_principal("desconectado")
        self.assertEqual(self.gsettings(), antes)
        self.assertFalse(self.hay_registro())
        self.assertEqual(self.leer("estado-texto", "aviso"), ["Túnel inactivo", ""])

        # Killed while connected: the record stays, and the next start puts the settings back.
        self.pulsar_boton_principal("conectado")
        self.assertEqual(self.gsettings(), {**antes, **Gnome.LOCALES})
        programa = self.entorno.pid_programa()
        nucleos = [pid for pid, nombre in descendientes(programa) if nombre == "xray"]
        self.assertEqual(len(nucleos), 1)
        os.kill(programa, signal.SIGKILL)
        self.assertTrue(esperar(lambda: self.entorno.estado_salida() is not None, 10))
        self.assertTrue(esperar(lambda: not os.path.exists(f"/proc/{nucleos[0]}"), 10), "the core outlived the program")
        self.assertTrue(self.hay_registro())
        self.assertEqual(self.gsettings(), {**antes, **Gnome.LOCALES})

        nuevo = self.arrancar_a_mano()
        try:
            self.assertTrue(esperar(lambda: not self.hay_registro(), 20), "the next start left the record")
            self.assertEqual(self.gsettings(), antes)
        finally:
            salida = self.terminar(nuevo)
        self.assertIn(AVISO_RESTAURADO + "\n", salida)


class ConectadoKde(Conectado):
    variables = Kde.variables

    @classmethod
    def al_preparar(cls, variables):
        Kde.preparar(variables)

    def kioslaverc(self):
        return Kde.archivo(self.entorno.variables_programa)

    def kreadconfig(self):
        return Kde.leer(self.entorno.variables_programa)

    def test_conectar_y_desconectar_contra_kioslaverc(self):
        antes = self.kreadconfig()
        self.assertEqual(antes["ProxyType"], "2")
        monitor = subprocess.Popen(
            ["dbus-monitor", "--address", self.bus_del_programa(), "type='signal',interface='org.kde.KIO.Scheduler'"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            time.sleep(0.5)  # the monitor is in place before the first write
            estado = self.entorno.invocar("conectar", {"enlace": ENLACE})
            self.assertEqual((estado["conectado"], estado["nodo"]), (True, "Casa"))
            self.assertEqual(self.kreadconfig(), {**antes, **Kde.LOCALES})
            self.assertEqual(self.entorno.invocar("desconectar")["conectado"], False)
            self.assertEqual(self.kreadconfig(), antes)
            self.assertEqual(self.kioslaverc(), Kde.ANTES, "every other group, key and spacing is kept")
            self.assertFalse(self.hay_registro())
            time.sleep(0.5)
        finally:
            salida = self.terminar(monitor)
        self.assertEqual(salida.count("member=reparseSlaveConfiguration"), 2, salida)


if __name__ == "__main__":
    principal()

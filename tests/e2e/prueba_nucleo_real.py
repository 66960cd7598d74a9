"""The real network core in the real window: Sendal installed as a user installs it, with Xray-core where the
README says, carries real clients' traffic through a real VLESS + Reality node on loopback (nodo_reality.py),
on TCP with the vision flow and on gRPC, and tells the user what it can when the core cannot serve.

Runs in a build with the desktop backend (GNOME's settings in the test's own keyfile backend) and needs
--nucleo-real, the core scripts/nucleo-real builds. ctest gives the file a network and a mount namespace of
its own; the usual install layout is made there, on a tmpfs over /usr/local/bin and /usr/local/share."""

import hashlib
import os
import shutil
import socket
import subprocess
import tempfile
import threading

from entorno import OyenteLocal, PruebaSendal, esperar, principal
from escritorios import Gnome, PaginaConectada
import nodo_reality
from nodo_reality import ARCHIVO, PAGINA, NodoReality, curl_socks, geoip_privado, instalar_programa, poner_nucleo

MURIO = "el nucleo murio nada mas arrancar (codigo {})"
USUAL_BINARIO = "/usr/local/bin/xray"
USUAL_DATOS = "/usr/local/share/xray"
# The alert's text, or nothing while it is hidden.
LEER_AVISO = "const a = document.getElementById('aviso'); return a.hidden ? '' : a.querySelector('.aviso__txt').textContent;"
nodo = None


def setUpModule():
    global nodo
    # ctest starts the file through unshare, which leaves it a child of ctest in namespaces of its own.
    if os.readlink("/proc/self/ns/mnt") == os.readlink(f"/proc/{os.getppid()}/ns/mnt"):
        raise RuntimeError("prueba_nucleo_real.py monta sobre /usr/local: arrancala desde ctest, en su propio espacio")
    for directorio in ("/usr/local/bin", "/usr/local/share"):
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", directorio], check=True)
    shutil.copy(PruebaSendal.nucleo_real, USUAL_BINARIO)
    os.makedirs(USUAL_DATOS)
    geoip_privado(os.path.join(USUAL_DATOS, "geoip.dat"))
    directorio = tempfile.mkdtemp(prefix="sendal-nodo-")
    nodo = NodoReality(PruebaSendal.nucleo_real, directorio, open(os.path.join(directorio, "registro.txt"), "ab"))
    nodo.__enter__()


def tearDownModule():
    if nodo is not None:
        nodo.parar()
        if os.environ.get("SENDAL_E2E_CONSERVAR") != "1":
            shutil.rmtree(nodo.directorio, ignore_errors=True)


class NucleoReal(PaginaConectada, PruebaSendal):
    variables = Gnome.variables

    @classmethod
    def al_preparar(cls, variables):
        Gnome.preparar(variables)

    def gsettings(self):
        return Gnome.leer(self.entorno.variables_programa)

    @classmethod
    def setUpClass(cls):
        cls.instalacion = tempfile.mkdtemp(prefix="sendal-instalado-")
        cls.binario = instalar_programa(cls.binario, cls.instalacion)
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.instalacion, ignore_errors=True)

    def setUp(self):
        self.entorno.saltar_intro()
        self.antes = self.gsettings()

    def tearDown(self):
        if self.estado_disco() == "conectado":
            self.pulsar_boton_principal("desconectado")

    def junto_al_programa(self, con_geoip=True):
        """A build's layout: the core and its geoip.dat beside the program."""
        poner_nucleo(self.instalacion, lambda ruta: shutil.copy(self.nucleo_real, ruta), con_geoip)

    def como_lo_instala_xray(self):
        """Xray-core's own install layout and one link beside the program."""
        poner_nucleo(self.instalacion, lambda ruta: os.symlink(USUAL_BINARIO, ruta), con_geoip=False)

    # --- through the page ---------------------------------------------------------------------------

    def usar_enlace(self, enlace):
        """Pastes the link into the page, checks it and takes it, as the user does."""
        self.pulsar("pestana-nodos")
        if not self.sesion.ejecutar("return document.querySelector('.importar').open;"):
            self.sesion.pulsar(self.sesion.buscar(".importar summary"))
        campo = self.sesion.buscar("#enlace")
        self.sesion.vaciar(campo)
        self.sesion.escribir(campo, enlace)
        self.pulsar("btn-validar")
        self.assertTrue(esperar(lambda: self.sesion.ejecutar("return !document.getElementById('btn-usar').disabled;"), 10),
                        self.leer("resultado-enlace"))
        self.pulsar("btn-usar")

    def aviso(self):
        return self.sesion.ejecutar(LEER_AVISO)

    def conectar_por_la_pagina(self, enlace, etiqueta):
        self.usar_enlace(enlace)
        self.pulsar_boton_principal("conectado")
        self.assertEqual(self.leer("estado-texto", "nucleo-pie", "p-socks", "p-http"),
                         ["Túnel protegido", f"Conectado a {etiqueta}", "127.0.0.1:10808", "127.0.0.1:10809"])
        self.assertEqual(self.aviso(), "")
        self.assertEqual(self.gsettings(), {**self.antes, **Gnome.LOCALES})

    def fallar_al_conectar(self, enlace, codigo):
        """Connects through the page to a core that dies at once: what the page and standard error say."""
        self.usar_enlace(enlace)
        escrito = len(self.entorno.salida_programa())
        self.pulsar("btn-conectar")
        self.assertTrue(esperar(lambda: self.aviso() != "" and self.leer("estado-texto")[0] == "Túnel inactivo", 15),
                        self.leer("estado-texto"))
        self.assertEqual(self.aviso(), MURIO.format(codigo))
        self.assertEqual(self.estado_disco(), "desconectado")
        self.assertEqual(self.gsettings(), self.antes)
        lineas = self.entorno.salida_programa()[escrito:].splitlines()
        self.assertEqual(len(lineas), 1, lineas)
        prefijo = MURIO.format(codigo) + ": "
        self.assertTrue(lineas[0].startswith(prefijo), lineas[0])
        return lineas[0][len(prefijo):]

    def llevar_trafico(self):
        """Real clients through both listeners: curl by SOCKS5 with the name resolved by the node, a GNOME
        application by GNOME's settings and the HTTP listener. While the file comes down at a rate the page's
        one-second poll can see, the page's figures are read."""
        codigo, cuerpo, error = curl_socks(nodo.url("/pagina"))
        self.assertEqual((codigo, hashlib.sha256(cuerpo).hexdigest()), (0, hashlib.sha256(PAGINA).hexdigest()), error)

        vistas = []
        parar = threading.Event()

        def mirar():
            while not parar.wait(0.25):
                vistas.append(tuple(self.leer("v-bajada", "v-total")))

        mirador = threading.Thread(target=mirar, daemon=True)
        mirador.start()
        try:
            codigo, cuerpo, error = curl_socks(nodo.url("/archivo"), limite="4M")
        finally:
            parar.set()
            mirador.join()
        self.assertEqual((codigo, len(cuerpo)), (0, len(ARCHIVO)), error)
        self.assertTrue(cuerpo == ARCHIVO, "the file came through changed")
        self.assertTrue(any(bajada not in ("—", "0 B/s") for bajada, _ in vistas), vistas)
        self.assertGreater(len({total for _, total in vistas}), 1, vistas)
        self.assertGreaterEqual(self.entorno.invocar("estado")["bajada_bytes"], len(ARCHIVO))

        cliente = subprocess.run(
            [self.cliente_gio, nodo_reality.DOMINIO, str(nodo.puerto_web), "/pagina"],
            env={**self.entorno.variables_programa, "GIO_USE_PROXY_RESOLVER": "gnome"},
            capture_output=True, text=True, timeout=60)
        self.assertEqual((cliente.returncode, cliente.stdout),
                         (0, f"proxy http://127.0.0.1:10809\ncuerpo {len(PAGINA)}\nsha256 {hashlib.sha256(PAGINA).hexdigest()}\n"),
                         cliente.stderr)

    def desconectar(self):
        self.pulsar_boton_principal("desconectado")
        self.assertEqual(self.gsettings(), self.antes)
        self.assertFalse(self.hay_registro())

    # --- the cases ----------------------------------------------------------------------------------

    def test_tcp_con_vision_junto_al_programa(self):
        self.junto_al_programa()
        self.conectar_por_la_pagina(nodo.enlace_tcp(), "Nodo real")
        self.llevar_trafico()
        self.desconectar()

    def test_grpc_con_la_instalacion_de_xray(self):
        # gRPC makes the core warn that the transport is deprecated; the warning is its own and nothing breaks.
        self.como_lo_instala_xray()
        escrito = len(self.entorno.salida_programa())
        self.conectar_por_la_pagina(nodo.enlace_grpc(), "Nodo gRPC")
        self.llevar_trafico()
        self.desconectar()
        self.assertEqual(self.entorno.salida_programa()[escrito:], "", "nothing of a core that runs is written")

    def test_sin_geoip_dat(self):
        self.junto_al_programa(con_geoip=False)
        os.rename(os.path.join(USUAL_DATOS, "geoip.dat"), os.path.join(USUAL_DATOS, "apartado"))
        try:
            motivo = self.fallar_al_conectar(nodo.enlace_tcp(), 23)
        finally:
            os.rename(os.path.join(USUAL_DATOS, "apartado"), os.path.join(USUAL_DATOS, "geoip.dat"))
        self.assertTrue(motivo.startswith("Failed to start: "), motivo)
        self.assertTrue(motivo.endswith(f"open {self.instalacion}/geoip.dat: no such file or directory"), motivo)

    def test_un_puerto_del_nucleo_ya_ocupado(self):
        self.junto_al_programa()
        for puerto in (10808, 10809, 10810):
            with socket.socket() as ocupado:
                # Earlier tests' connections may still wait out their close on the port.
                ocupado.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                ocupado.bind(("127.0.0.1", puerto))
                ocupado.listen()
                motivo = self.fallar_al_conectar(nodo.enlace_tcp(), 255)
            self.assertTrue(motivo.startswith("Failed to start: "), motivo)
            self.assertTrue(motivo.endswith(f"listen tcp 127.0.0.1:{puerto}: bind: address already in use"), motivo)

    def test_un_nodo_que_no_nos_reconoce_o_no_contesta(self):
        # The core stays up either way, so the page says connected; what the user can tell is that nothing
        # comes through and the figures stay still.
        self.junto_al_programa()
        _, otra_publica = nodo_reality.claves_x25519(self.nucleo_real)
        with OyenteLocal(mudo=True) as mudo:
            for enlace, etiqueta in ((nodo.enlace_tcp("Clave ajena", clave=otra_publica), "Clave ajena"),
                                     (nodo.enlace_tcp("Id ajeno", id_corto="0123abcd"), "Id ajeno"),
                                     (nodo.enlace(mudo.puerto, "Mudo", "type=tcp"), "Mudo")):
                self.conectar_por_la_pagina(enlace, etiqueta)
                codigo, cuerpo, _ = curl_socks(nodo.url("/pagina"), plazo=15)
                self.assertNotEqual(codigo, 0, etiqueta)
                self.assertEqual(cuerpo, b"", etiqueta)
                self.assertEqual(self.entorno.invocar("estado")["bajada_bytes"], 0, etiqueta)
                self.assertEqual(self.leer("estado-texto", "v-bajada", "v-subida", "v-total"),
                                 ["Túnel protegido", "0 B/s", "0 B/s", "0 B"], etiqueta)
                self.desconectar()
            self.assertGreater(mudo.conexiones, 0)


if __name__ == "__main__":
    principal()

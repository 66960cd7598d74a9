"""What Orca says where a connect and a catalog download succeed: in a build with the desktop proxy backend (the
test's own GNOME settings, as in prueba_conectado.py), the test signing key and authority, and its first
catalog mirror on loopback (espejo_firmado.py). As in prueba_orca.py, real keys and Orca's own speech log."""

import subprocess
import urllib.parse

from entorno import PruebaSendal, esperar, principal
from espejo_firmado import parar_espejo, servir_catalogo
from lector_orca import PruebaConOrca

ENLACE = ("vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@127.0.0.1:443?security=reality"
          "&pbk=rT7kz0Qm3YwV9eHs2LpN_a8Gd5uJcXq1Fb6Ei4Ko-Zw&sid=5f0c93d6e2a84c1d&type=tcp#Casa")
CATALOGO = {"version": 7, "updated": "2026-12-17", "nodes": [
    {"name": "Madrid", "countryCode": "es", "config_url": ENLACE, "ping_ms": 42, "origen": "orvane"},
    {"name": "Berlín", "countryCode": "de", "config_url": ENLACE, "ping_ms": 0},
]}


class OrcaConectado(PruebaConOrca):
    # As prueba_conectado.py: the desktop's proxy settings live in the test home; the driver and the program
    # resolve no proxy at all.
    variables = {**PruebaConOrca.variables, "GIO_USE_PROXY_RESOLVER": "dummy", "GSETTINGS_BACKEND": "keyfile",
                 "XDG_CURRENT_DESKTOP": "ubuntu:GNOME"}

    @classmethod
    def setUpClass(cls):
        cls.espejo = servir_catalogo(CATALOGO, urllib.parse.urlsplit(PruebaSendal.espejos[0]).port)
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        parar_espejo(cls.espejo)

    @classmethod
    def al_preparar(cls, variables):
        subprocess.run(["gsettings", "set", "org.gnome.system.proxy", "mode", "'none'"], env=variables, check=True)
        super().al_preparar(variables)

    def test_un_catalogo_firmado_dice_su_version_y_lleva_a_sus_nodos(self):
        self.abrir_panel("nodos")
        self.enfocar("#btn-catalogo")
        resultado = "v7 · firma verificada · 2 nodos"
        self.assertEqual(self.tecla("Return", resultado, plazo=60), ["Actualizar catálogo botón de pulsación.", resultado])
        # The nodes come next, in a list Orca names as it enters it, each "Usar" named after its node; using one
        # leads to the node card.
        self.assertEqual(self.tecla("Tab"), ["Lista con 2 elementos.", "Usar Madrid botón de pulsación."])
        self.assertEqual(self.tecla("Return"), ["Madrid Infraestructura de Orvane · VLESS Reality botón de pulsación."])

    def test_conectar_y_desconectar_dicen_el_estado_y_el_nombre_del_boton(self):
        self.escribir_enlace(ENLACE)
        self.sesion.pulsar(self.sesion.buscar("#btn-validar"))
        self.assertTrue(esperar(lambda: self.sesion.ejecutar("return !document.getElementById('btn-usar').disabled;"), 10))
        self.sesion.pulsar(self.sesion.buscar("#btn-usar"))
        self.assertEqual(self.enfocar("#btn-conectar"), ["Establecer túnel seguro botón de pulsación.", "Túnel inactivo."])
        conectado = ["Cortar túnel botón de pulsación.", "Túnel protegido."]
        self.assertEqual(self.tecla("Return", *conectado),
                         ["Establecer túnel seguro botón de pulsación sombreado.", "Negociando.", *conectado])
        # The name and the state stay current for Orca: away and back, it says them as they are.
        self.tecla("shift+Tab")
        self.assertEqual(self.tecla("Tab"), conectado)
        desconectado = ["Establecer túnel seguro botón de pulsación.", "Túnel inactivo."]
        self.assertEqual(self.tecla("Return", *desconectado), desconectado)
        self.assertEqual(self.sesion.ejecutar("return document.getElementById('nucleo').dataset.estado;"), "desconectado")


if __name__ == "__main__":
    principal()

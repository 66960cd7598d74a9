"""The program installed without the network core beside it, and without a network: connecting names the
path it looked at and leaves nothing behind; the catalog finds no mirror and says why for each."""

import os
import shutil
import tempfile
import urllib.parse

from entorno import PruebaSendal, principal
from webdriver import ErrorScript

ENLACE = ("vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@127.0.0.1:443?security=reality"
          "&pbk=rT7kz0Qm3YwV9eHs2LpN_a8Gd5uJcXq1Fb6Ei4Ko-Zw&type=tcp#Prueba")


class SinNucleo(PruebaSendal):

    @classmethod
    def setUpClass(cls):
        # A copy of the program in a directory of its own: no xray beside it.
        cls.instalacion = tempfile.mkdtemp(prefix="sendal-sin-nucleo-")
        cls.binario = shutil.copy(PruebaSendal.binario, os.path.join(cls.instalacion, "sendal"))
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.instalacion, ignore_errors=True)

    def test_conectar_nombra_el_nucleo_que_falta_y_no_escribe_la_configuracion(self):
        with self.assertRaises(ErrorScript) as rechazo:
            self.entorno.invocar("conectar", {"enlace": ENLACE})
        self.assertEqual(rechazo.exception.valor, f"no se encuentra el nucleo en {self.instalacion}/xray")
        datos = os.path.join(self.entorno.dir, "datos", "tech.orvane.sendal")
        self.assertEqual(sorted(os.listdir(datos)), [])
        self.assertFalse(self.entorno.invocar("estado")["conectado"])

    def test_sin_red_el_catalogo_recorre_los_espejos_y_no_alcanza_ninguno(self):
        with self.assertRaises(ErrorScript) as rechazo:
            self.entorno.invocar("obtener_catalogo")
        self.assertEqual(rechazo.exception.valor, "no se pudo alcanzar ningun espejo")
        # Without a network no mirror's name resolves, and standard error says so for each of them.
        for espejo in self.espejos:
            host = urllib.parse.urlsplit(espejo).hostname
            self.assertIn(f"espejo {espejo}: servers.json: nombre: Could not resolve host: {host}\n",
                          self.entorno.salida_programa())


if __name__ == "__main__":
    principal()

"""The web process runs in WebKit's sandbox, in network and mount namespaces of its own; where bubblewrap
cannot build it, the program says so in one line and the page works unconfined."""

import os
import shutil
import tempfile

from entorno import PruebaSendal, esperar, principal

# What bubblewrap says where the kernel lets nobody make user namespaces.
MENSAJE_BWRAP = ("bwrap: Creating new namespace failed: nesting depth or /proc/sys/user/max_*_namespaces exceeded "
                 "(ENOSPC)")
BWRAP_FALLIDO = f"#!/bin/sh\necho '{MENSAJE_BWRAP}' >&2\nexit 1\n"
AVISO = f"la pagina se muestra sin aislamiento: /usr/bin/bwrap termino con el codigo 1: {MENSAJE_BWRAP}"


def espacio(pid, tipo):
    return os.readlink(f"/proc/{pid}/ns/{tipo}")


class Espacios:
    """The program's namespaces next to its web processes'."""

    def procesos_web(self):
        programa = self.entorno.pid_programa()
        self.assertIsNotNone(programa)
        web = esperar(self.entorno.procesos_web, plazo=10)
        self.assertTrue(web, "no WebKitWebProcess below the program")
        return programa, web


class Aislado(Espacios, PruebaSendal):

    def test_el_proceso_web_tiene_su_propia_red_y_sus_propios_montajes(self):
        programa, web = self.procesos_web()
        for pid in web:
            for tipo in ("net", "mnt"):
                self.assertNotEqual(espacio(pid, tipo), espacio(programa, tipo), f"{tipo} of web process {pid}")

    def test_no_avisa_de_nada(self):
        self.assertNotIn("sin aislamiento", self.entorno.salida_programa())


class BubblewrapRechazado(Espacios, PruebaSendal):
    """bubblewrap fails as it does without user namespaces: a stand-in mounted over it, in a mount namespace
    of the driver's own, is what both the program and WebKit find."""

    @classmethod
    def setUpClass(cls):
        cls.dir_falso = tempfile.mkdtemp(prefix="sendal-bwrap-")
        # A class clean-up runs even when the window never came up.
        cls.addClassCleanup(shutil.rmtree, cls.dir_falso, ignore_errors=True)
        falso = os.path.join(cls.dir_falso, "bwrap")
        with open(falso, "w") as archivo:
            archivo.write(BWRAP_FALLIDO)
        os.chmod(falso, 0o755)
        cls.prefijo = ["unshare", "--mount", "--", "sh", "-c", 'mount --bind "$0" /usr/bin/bwrap && exec "$@"', falso]
        super().setUpClass()

    def test_avisa_en_una_linea_y_la_pagina_funciona_sin_aislar(self):
        self.assertEqual(self.entorno.salida_programa().splitlines().count(AVISO), 1, self.entorno.salida_programa())
        self.assertIsNone(self.entorno.estado_salida())
        self.assertFalse(self.entorno.invocar("estado")["conectado"])
        self.assertTrue(self.sesion.ejecutar("return document.body.innerText.trim().length > 0;"))
        programa, web = self.procesos_web()
        for pid in web:
            self.assertEqual(espacio(pid, "net"), espacio(programa, "net"))


if __name__ == "__main__":
    principal()

"""Hostile data directories at start-up, one fresh program per case. Whatever stands in the place of
proxy_anterior.json or of the data directory itself, the window opens, nothing is read through a link,
a FIFO or a device, nothing is read from or written into a directory that is not ours alone, and
`desconectar` answers the proxy backend's refusal."""

import hashlib
import os
import shutil
import stat
import tempfile
import unittest

from entorno import EntornoSendal, PruebaSendal, esperar, principal
from webdriver import ErrorScript

RECHAZO = ("no se puede leer la configuracion de red: "
           "el proxy del sistema aun no esta implementado en esta plataforma")
REGISTRO = b'{"activo":true,"servidor":"10.0.0.1:3128","excepciones":""}'
ARCHIVO = "proxy_anterior.json"
OTRO_USUARIO = 65534

# When proxy_anterior.json goes: an unreadable file stays at start-up and goes with the next disconnect;
# a text that is no record goes at start-up; in a directory that is not ours alone nothing is touched.
AL_DESCONECTAR, AL_ARRANCAR, NUNCA = "al desconectar", "al arrancar", "nunca"


def escribir(ruta, contenido):
    with open(ruta, "wb") as archivo:
        archivo.write(contenido)


def archivo_de_100_mb(ruta):
    with open(ruta, "wb") as archivo:
        archivo.truncate(100 * 1024 * 1024)


def en_carpeta_propia(crear):
    """The data directory ours alone, with `crear` making what stands as proxy_anterior.json."""
    def preparar(datos):
        os.mkdir(datos, 0o700)
        crear(os.path.join(datos, ARCHIVO))
    return preparar


def carpeta_con_registro(modo, dueno=None):
    def preparar(datos):
        os.mkdir(datos)
        escribir(os.path.join(datos, ARCHIVO), REGISTRO)
        if dueno is not None:
            os.chown(os.path.join(datos, ARCHIVO), dueno, dueno)
            os.chown(datos, dueno, dueno)
        os.chmod(datos, modo)
    return preparar


CASOS = [
    ("un directorio", en_carpeta_propia(os.mkdir), AL_DESCONECTAR),
    ("una FIFO", en_carpeta_propia(os.mkfifo), AL_DESCONECTAR),
    ("un enlace a /dev/zero", en_carpeta_propia(lambda ruta: os.symlink("/dev/zero", ruta)), AL_DESCONECTAR),
    ("un archivo de 100 MB", en_carpeta_propia(archivo_de_100_mb), AL_DESCONECTAR),
    ("un registro tras una marca de orden de bytes",
     en_carpeta_propia(lambda ruta: escribir(ruta, b"\xef\xbb\xbf" + REGISTRO)), AL_ARRANCAR),
    ("una carpeta de otro usuario", carpeta_con_registro(0o700, dueno=OTRO_USUARIO), NUNCA),
    ("una carpeta que todos pueden escribir", carpeta_con_registro(0o777), NUNCA),
    ("un archivo en lugar de la carpeta", lambda datos: escribir(datos, REGISTRO), NUNCA),
]


def foto(ruta):
    """Every entry at and under `ruta`, links not followed: its type, mode, owner and content."""
    entradas = {}

    def anotar(actual, relativa):
        try:
            datos = os.lstat(actual)
        except FileNotFoundError:
            return
        contenido = None
        if stat.S_ISLNK(datos.st_mode):
            contenido = os.readlink(actual)
        elif stat.S_ISREG(datos.st_mode):
            with open(actual, "rb") as archivo:
                contenido = hashlib.sha256(archivo.read()).hexdigest()
        entradas[relativa] = (stat.S_IFMT(datos.st_mode), stat.S_IMODE(datos.st_mode), datos.st_uid, contenido)
        if stat.S_ISDIR(datos.st_mode):
            for nombre in os.listdir(actual):
                anotar(os.path.join(actual, nombre), os.path.join(relativa, nombre))

    anotar(ruta, ".")
    return entradas


def sin_registro(entradas):
    registro = os.path.join(".", ARCHIVO)
    return {ruta: valor for ruta, valor in entradas.items()
            if ruta != registro and not ruta.startswith(registro + os.sep)}


class DatosHostiles(unittest.TestCase):

    def test_cada_preparacion_hostil(self):
        for nombre, preparar, se_borra in CASOS:
            with self.subTest(nombre):
                if "otro usuario" in nombre and os.geteuid() != 0:
                    self.skipTest("giving a directory to another user needs root")
                raiz = tempfile.mkdtemp(prefix="sendal-datos-hostiles-")
                try:
                    self.comprobar(raiz, preparar, se_borra)
                finally:
                    shutil.rmtree(raiz, ignore_errors=True)

    def comprobar(self, raiz, preparar, se_borra):
        datos = os.path.join(raiz, "tech.orvane.sendal")
        preparar(datos)
        antes = foto(datos)
        # The window opening (the page loaded, the bridge in place) is part of starting.
        with EntornoSendal(PruebaSendal.binario, variables={"XDG_DATA_HOME": raiz}) as entorno:
            self.assertEqual(foto(datos), sin_registro(antes) if se_borra == AL_ARRANCAR else antes)

            with self.assertRaises(ErrorScript) as rechazo:
                entorno.invocar("desconectar")
            self.assertEqual(rechazo.exception.valor, RECHAZO)
            tras_desconectar = antes if se_borra == NUNCA else sin_registro(antes)
            self.assertEqual(foto(datos), tras_desconectar)

            entorno.sesion.cerrar_ventana()
            self.assertTrue(esperar(lambda: entorno.estado_salida() is not None, 20), "el programa sigue")
            self.assertEqual(entorno.estado_salida(), 0)
            self.assertNotIn("se restauro el proxy", entorno.salida_programa())
            self.assertEqual(foto(datos), tras_desconectar)


if __name__ == "__main__":
    principal()

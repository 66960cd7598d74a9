"""A hostile network, where the catalog mirrors accept connections and never answer: the start asks them
nothing; while a download hangs the window and every other command answer at once; closing the window
then ends the program within a second and leaves no core; and a killed program takes its core with it.

The mirrors are the program's own (given with --espejos): inside this test's network and mount
namespaces their host names point at 127.0.0.1 through a hosts file of its own, where silent listeners
wait on their ports."""

import functools
import ipaddress
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from entorno import OyenteLocal, PruebaSendal, esperar, principal
from webdriver import ErrorScript

ENLACE = ("vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@127.0.0.1:443?security=reality"
          "&pbk=rT7kz0Qm3YwV9eHs2LpN_a8Gd5uJcXq1Fb6Ei4Ko-Zw&sid=5f0c93d6e2a84c1d&type=tcp#Prueba")
SIN_PROXY = ("no se puede leer la configuracion de red: el proxy del sistema aun no esta implementado en esta "
             "plataforma")
PROXY_GUARDADO = '{"activo":true,"servidor":"10.0.0.1:3128","excepciones":""}'
# Far below the 12 s a silent mirror holds a download; a call that waited for it could not be this quick.
AL_MOMENTO = 3.0

# Starts a connect without waiting for it: its 400 ms grace period keeps the core running meanwhile.
CONECTAR_SIN_ESPERAR = "puente.invocar('conectar', {enlace: arguments[0]}).catch(() => {}); return null;"


def es_ip(nombre):
    try:
        ipaddress.ip_address(nombre)
        return True
    except ValueError:
        return False


def propio_espacio_de_montajes():
    # ctest starts this file through unshare, which leaves it a child of ctest in namespaces of its own.
    return os.stat("/proc/self/ns/mnt").st_ino != os.stat(f"/proc/{os.getppid()}/ns/mnt").st_ino


@functools.cache
def dirigir_espejos_a_loopback(espejos):
    """Binds a hosts file of this test over /etc/hosts, naming 127.0.0.1 for every mirror host, and answers
    the ports the mirrors use. Once per run: the classes share the namespace."""
    destinos = [urllib.parse.urlsplit(espejo) for espejo in espejos]
    nombres = sorted({d.hostname for d in destinos if not es_ip(d.hostname)})
    fd, ruta = tempfile.mkstemp(prefix="sendal-hosts-")
    with os.fdopen(fd, "w") as hosts:
        hosts.write("127.0.0.1 localhost\n::1 localhost\n")
        if nombres:
            hosts.write("127.0.0.1 " + " ".join(nombres) + "\n")
    os.chmod(ruta, 0o644)
    subprocess.run(["mount", "--bind", ruta, "/etc/hosts"], check=True)
    os.unlink(ruta)  # the mount keeps the file for as long as the namespace lives
    return sorted({d.port or 443 for d in destinos})


def nucleos_con(ruta_config):
    """The pids of the live processes whose command line names this configuration file: the run's core."""
    buscado = os.fsencode(ruta_config)
    vivos = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as linea:
                argumentos = linea.read().split(b"\0")
        except OSError:  # gone meanwhile
            continue
        if buscado in argumentos:
            vivos.append(int(pid))
    return vivos


def padre_de(pid):
    with open(f"/proc/{pid}/stat") as estado:
        # The command name in parentheses may hold spaces; the fields after it are plain.
        return int(estado.read().rsplit(")", 1)[1].split()[1])


class RedHostil(PruebaSendal):

    @classmethod
    def setUpClass(cls):
        if cls.espejos is None or not propio_espacio_de_montajes():
            raise unittest.SkipTest("hace falta --espejos y un espacio de montajes propio (lo da ctest)")
        puertos = dirigir_espejos_a_loopback(tuple(cls.espejos))
        cls.espejos_mudos = [OyenteLocal(puerto, mudo=True).__enter__() for puerto in puertos]
        try:
            super().setUpClass()
        except BaseException:
            cls.cerrar_espejos()
            raise

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.cerrar_espejos()

    @classmethod
    def cerrar_espejos(cls):
        for oyente in cls.espejos_mudos:
            oyente.__exit__(None, None, None)

    def conexiones(self):
        return sum(oyente.conexiones for oyente in self.espejos_mudos)

    def colgadas(self):
        return sum(oyente.abiertas() for oyente in self.espejos_mudos)

    def texto(self, id):
        return self.sesion.ejecutar("return document.getElementById(arguments[0]).textContent;", id)

    def dir_datos(self):
        return os.path.join(self.entorno.dir, "datos", "tech.orvane.sendal")

    def cronometrar(self, accion):
        inicio = time.monotonic()
        resultado = accion()
        return resultado, time.monotonic() - inicio


class CatalogoQueCuelga(RedHostil):

    def test_todo_responde_mientras_el_catalogo_cuelga_y_cerrar_termina_al_momento(self):
        # The intro writes its telemetry line at 1.2 s, when it used to fetch the catalog: nothing is asked.
        self.assertTrue(esperar(lambda: self.texto("intro-telemetria") == "NETWORK STATUS: ONLINE", 10))
        self.assertTrue(esperar(lambda: self.sesion.ejecutar("return document.getElementById('intro').hidden;"), 10))
        self.assertEqual(self.conexiones(), 0, "el arranque contactó con un espejo")

        self.sesion.pulsar(self.sesion.buscar("#pestana-nodos"))
        _, pulsacion = self.cronometrar(lambda: self.sesion.pulsar(self.sesion.buscar("#btn-catalogo")))
        self.assertTrue(esperar(lambda: self.colgadas() >= 1, 10), "la descarga no llegó a ningún espejo")
        self.assertLess(pulsacion, AL_MOMENTO)
        self.assertEqual(self.sesion.ejecutar("""
            const estado = document.getElementById('estado-catalogo');
            return [estado.textContent, estado.className,
                    document.getElementById('btn-catalogo').getAttribute('aria-disabled')];"""),
            ["descargando y verificando firma…", "estado-catalogo", "true"])

        estado, espera = self.cronometrar(lambda: self.entorno.invocar("estado"))
        self.assertFalse(estado["conectado"])
        self.assertLess(espera, AL_MOMENTO)
        with self.assertRaises(ErrorScript) as rechazo:
            inicio = time.monotonic()
            self.entorno.invocar("conectar", {"enlace": ENLACE})
        self.assertEqual(rechazo.exception.valor, SIN_PROXY)
        self.assertLess(time.monotonic() - inicio, AL_MOMENTO)
        # All of that while the download still hangs on its first mirror.
        self.assertEqual(self.texto("estado-catalogo"), "descargando y verificando firma…")
        self.assertGreaterEqual(self.colgadas(), 1)

        # Closing with both threads busy: the download hangs, and a connect holds a core in its grace period.
        ruta_config = os.path.join(self.dir_datos(), "config.json")
        ruta_proxy = os.path.join(self.dir_datos(), "proxy_anterior.json")
        with open(ruta_proxy, "w") as guardado:
            guardado.write(PROXY_GUARDADO)
        self.sesion.ejecutar(CONECTAR_SIN_ESPERAR, ENLACE)
        self.assertTrue(esperar(lambda: nucleos_con(ruta_config), 5, paso=0.01), "el núcleo no llegó a arrancar")
        inicio = time.monotonic()
        self.sesion.cerrar_ventana()
        self.assertTrue(esperar(lambda: self.entorno.estado_salida() is not None, 10, paso=0.01), "el programa sigue")
        hasta_el_fin = time.monotonic() - inicio
        print(f"del cierre de la ventana al fin del programa: {hasta_el_fin * 1000:.0f} ms", file=sys.stderr)

        self.assertEqual(self.entorno.estado_salida(), 0)
        self.assertLess(hasta_el_fin, 1.0)
        self.assertEqual(nucleos_con(ruta_config), [])
        self.assertEqual(sorted(os.listdir(self.dir_datos())), [])


class NucleoDeUnProgramaMatado(RedHostil):

    def test_matar_el_programa_se_lleva_su_nucleo(self):
        ruta_config = os.path.join(self.dir_datos(), "config.json")
        self.sesion.ejecutar(CONECTAR_SIN_ESPERAR, ENLACE)
        nucleos = esperar(lambda: nucleos_con(ruta_config), 5, paso=0.01)
        self.assertEqual(len(nucleos), 1, "el núcleo no llegó a arrancar")
        programa = padre_de(nucleos[0])
        self.assertEqual(os.readlink(f"/proc/{programa}/exe"), os.path.realpath(self.binario))
        os.kill(programa, signal.SIGKILL)
        self.assertTrue(esperar(lambda: not nucleos_con(ruta_config), 5, paso=0.01), "el núcleo sobrevivió")
        self.assertTrue(esperar(lambda: self.entorno.estado_salida() == -signal.SIGKILL, 5))


if __name__ == "__main__":
    principal()

"""WebKit's periodic work that the program spaces out or stops, seen in the running processes. The
allocator's scavenger runs once every three seconds, not ten times a second, in the program and in its
sandboxed page process: the program sets the period for itself, and the module WebKit loads from beside
the program sets it in the page's process; the period is read from each process's memory. WebKit's
memory watch is off: its thread in the program, the system memory monitor, does not run."""

import struct
import subprocess

from entorno import PruebaSendal, esperar, hilos, principal

SIMBOLO = "pas_scavenger_period_in_milliseconds"
BIBLIOTECA = "libjavascriptcoregtk-4.1.so"


def periodo_barrido(pid):
    """The scavenger's period in milliseconds in process `pid`: the symbol's offset in the library's file
    (readelf) from where the process mapped that file's start."""
    with open(f"/proc/{pid}/maps", encoding="utf-8") as mapas:
        for linea in mapas:
            campos = linea.split()
            if len(campos) == 6 and BIBLIOTECA in campos[5] and int(campos[2], 16) == 0:
                base, ruta = int(campos[0].split("-")[0], 16), campos[5]
                break
        else:
            raise AssertionError(f"{BIBLIOTECA} no está en el proceso {pid}")
    simbolos = subprocess.run(["readelf", "-W", "--dyn-syms", ruta], capture_output=True, text=True, check=True)
    desplazamiento = next(int(l.split()[1], 16) for l in simbolos.stdout.splitlines() if l.endswith(" " + SIMBOLO))
    with open(f"/proc/{pid}/mem", "rb") as memoria:
        memoria.seek(base + desplazamiento)
        return struct.unpack("<d", memoria.read(8))[0]


class BarridoMemoria(PruebaSendal):
    def test_barrido_cada_tres_segundos_en_ambos_procesos(self):
        self.entorno.saltar_intro()
        self.assertTrue(esperar(lambda: self.entorno.procesos_web(), plazo=30))
        procesos = [self.entorno.pid_programa(), *self.entorno.procesos_web()]
        self.assertEqual({pid: periodo_barrido(pid) for pid in procesos}, {pid: 3000.0 for pid in procesos})

    def test_sin_monitor_de_memoria_del_sistema(self):
        self.entorno.saltar_intro()
        nombres = hilos(self.entorno.pid_programa())
        self.assertIn("ReceiveQueue", nombres)  # WebKit's threads are there, and named
        self.assertNotIn("PressureMonitor", nombres)


if __name__ == "__main__":
    principal()

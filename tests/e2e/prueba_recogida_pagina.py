"""The page's script heap is collected whole each time, and marked by one thread: the program asks
JavaScriptCore for both before the page's process starts. JSC_logGC=1 makes every process log its
collections (the program's output holds its web processes' too)."""

import re

from entorno import PruebaSendal, esperar, hilos, principal

COLECCION = re.compile(r"\[GC<0x[0-9a-f]+>: START \S+ \d+kb => (\w+)")
# The web process collects every few seconds while the page polls; a few collections are enough to judge.
COLECCIONES_VISTAS = 4


class RecogidaPagina(PruebaSendal):
    variables = {"JSC_logGC": "1"}

    def colecciones(self):
        return COLECCION.findall(self.entorno.salida_programa())

    def esperar_colecciones(self):
        self.entorno.saltar_intro()
        self.assertTrue(esperar(lambda: len(self.colecciones()) >= COLECCIONES_VISTAS, plazo=120), self.colecciones())

    def test_cada_coleccion_es_entera(self):
        self.esperar_colecciones()
        self.assertNotIn("EdenCollection", self.colecciones())

    def test_ningun_hilo_ayuda_a_marcar(self):
        # JavaScriptCore starts its marking helpers at the first collection that uses them, one for each
        # core beside its own; on a machine of one core there are none either way.
        self.esperar_colecciones()
        procesos = self.entorno.procesos_web()
        self.assertTrue(procesos)
        nombres = set().union(*(hilos(pid) for pid in procesos))
        self.assertIn("ReceiveQueue", nombres)  # WebKit's threads are there, and named
        self.assertNotIn("HeapHelper", nombres)


if __name__ == "__main__":
    principal()

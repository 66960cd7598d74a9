"""The page's script heap is collected whole each time: the program asks JavaScriptCore for it before the
page's process starts. JSC_logGC=1 makes every process log its collections (the program's output holds
its web processes' too)."""

import re

from entorno import PruebaSendal, esperar, principal

COLECCION = re.compile(r"\[GC<0x[0-9a-f]+>: START \S+ \d+kb => (\w+)")


class RecogidaPagina(PruebaSendal):
    variables = {"JSC_logGC": "1"}

    def colecciones(self):
        return COLECCION.findall(self.entorno.salida_programa())

    def test_cada_coleccion_es_entera(self):
        self.entorno.saltar_intro()
        # The web process collects every 10-30 s while the page polls; a few are enough to judge.
        self.assertTrue(esperar(lambda: len(self.colecciones()) >= 4, plazo=120), self.colecciones())
        self.assertNotIn("EdenCollection", self.colecciones())


if __name__ == "__main__":
    principal()

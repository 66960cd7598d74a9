"""The page's web process dies under the window: the program says why in one line and loads the page
again in a new process, instead of leaving the window blank."""

import os
import signal

from entorno import PruebaSendal, esperar, principal

AVISO = "el proceso de la pagina termino: fallo; la pagina se carga de nuevo"


class PaginaCaida(PruebaSendal):

    def test_un_proceso_web_que_cae_se_sustituye_y_la_pagina_vuelve(self):
        caidos = esperar(self.entorno.procesos_web, plazo=10)
        self.assertTrue(caidos, "no WebKitWebProcess below the program")
        for pid in caidos:
            os.kill(pid, signal.SIGKILL)
        self.assertTrue(esperar(lambda: AVISO in self.entorno.salida_programa(), plazo=10),
                        self.entorno.salida_programa())
        nuevos = esperar(lambda: set(self.entorno.procesos_web()) - set(caidos), plazo=10)
        self.assertTrue(nuevos, "no new web process after the crash")
        self.assertEqual(self.entorno.salida_programa().splitlines().count(AVISO), 1)
        self.assertIsNone(self.entorno.estado_salida())


if __name__ == "__main__":
    principal()

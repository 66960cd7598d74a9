"""Without any display the program cannot build its window: it says why and ends with status 101."""

import os
import subprocess
import sys
import tempfile
import unittest

SENDAL = None


class SinPantalla(unittest.TestCase):

    def test_sin_pantalla_termina_con_101_y_su_mensaje(self):
        with tempfile.TemporaryDirectory() as casa:
            entorno = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            entorno.update(HOME=casa, XDG_DATA_HOME=os.path.join(casa, "datos"))
            proceso = subprocess.run([SENDAL], env=entorno, stdin=subprocess.DEVNULL, capture_output=True,
                                     timeout=60)
        self.assertEqual(proceso.returncode, 101)
        self.assertEqual(proceso.stderr.decode(), "no se pudo arrancar la aplicacion: GTK no puede abrir la pantalla: "
                                                  "no hay DISPLAY ni WAYLAND_DISPLAY\n")
        self.assertEqual(proceso.stdout, b"")


if __name__ == "__main__":
    SENDAL = sys.argv.pop(1)
    unittest.main(verbosity=2)

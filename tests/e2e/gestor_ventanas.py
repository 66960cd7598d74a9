"""An X server with a window manager (openbox) on it, where a window can lose the focus to another one:

    with PantallaConGestor() as pantalla:
        EntornoSendal(binario, servidor_x=pantalla.pantalla) ...
        propia = pantalla.xdotool("getactivewindow")
        pantalla.tapar()            # another window over the whole screen takes the focus
        pantalla.destapar()
        pantalla.xdotool("windowactivate", "--sync", propia)
"""

import os
import subprocess

from entorno import arrancar_xvfb, esperar, terminar_grupo


class PantallaConGestor:
    def __init__(self):
        self.pantalla = self._registro = self._xvfb = self._gestor = self._otra = None

    def __enter__(self):
        try:
            self._registro = open(os.devnull, "wb")
            self._xvfb, self.pantalla = arrancar_xvfb(self._registro)
            self.x = {**os.environ, "DISPLAY": self.pantalla}
            self._gestor = subprocess.Popen(["openbox", "--sm-disable"], env=self.x, stdout=self._registro,
                                            stderr=self._registro, start_new_session=True)
            # openbox names itself on the root window once it manages the screen.
            if not esperar(lambda: b"(WINDOW)" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                                  env=self.x, capture_output=True).stdout, 10):
                raise TimeoutError("openbox no arranca")
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *_):
        for proceso in (self._otra, self._gestor, self._xvfb):
            if proceso is not None:
                terminar_grupo(proceso)
        self._otra = self._gestor = self._xvfb = None
        if self._registro is not None:
            self._registro.close()
            self._registro = None

    def xdotool(self, *argumentos):
        return subprocess.run(["xdotool", *argumentos], env=self.x, check=True, capture_output=True,
                              text=True).stdout.strip()

    def tapar(self):
        """Maps another window over the whole screen; the window manager gives it the focus."""
        self._otra = subprocess.Popen(["xmessage", "-geometry", "1280x1024+0+0", "otra ventana"], env=self.x,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

    def destapar(self):
        if self._otra is not None:
            terminar_grupo(self._otra)
            self._otra = None

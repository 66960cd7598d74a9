"""The connected disc's decoration in the real window, in a build that connects (the desktop proxy backend,
GNOME's settings in the test home, as prueba_conectado.py). Under a window manager: the sweep and the pulse
run on the page's frame grid while the window is active, stand still while another window has the focus
(the clock goes on), and move on when the window is active again; read through the page's own animations.
With reduced motion asked for, nothing on the page animates, and the connected disc still differs by colour
and text."""

from entorno import EntornoSendal, esperar, principal
from gestor_ventanas import PantallaConGestor
from prueba_conectado import ENLACE, Conectado

CUADROS_POR_SEGUNDO = 12
# Name, play state, frame rate and current time of every animation of the disc (its transitions left
# out), in document order.
ANIMACIONES = """
return document.getElementById('nucleo').getAnimations({subtree: true})
  .filter((a) => a instanceof CSSAnimation)
  .map((a) => [a.animationName, a.playState, a.frameRate, a.currentTime]);
"""
CON_FOCO = "return document.hasFocus();"


class DiscoConectado(Conectado):
    variables = {**Conectado.variables, "GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "ubuntu:GNOME"}


class DecoracionSegunLaVentanaActiva(DiscoConectado):
    """Its own X server with openbox on it, so that another window can take the focus."""

    @classmethod
    def setUpClass(cls):
        cls.x = PantallaConGestor().__enter__()
        try:
            cls.entorno = EntornoSendal(cls.binario, variables=cls.variables, servidor_x=cls.x.pantalla)
            cls.entorno.arrancar()
        except BaseException:
            cls.x.__exit__()
            raise
        cls.sesion = cls.entorno.sesion

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.x.__exit__()

    def animaciones(self):
        return self.sesion.ejecutar(ANIMACIONES)

    def assertDecoracion(self, estado, avanza):
        """Every animation of the disc in `estado`, on the page's grid, and its time moving on or not."""
        antes = esperar(lambda: (lambda a: a if all(x[1] == estado for x in a) else None)(self.animaciones()), 5)
        self.assertIsNotNone(antes, self.animaciones())
        self.assertEqual([(nombre, cuadros) for nombre, _, cuadros, _ in antes],
                         [("girar", CUADROS_POR_SEGUNDO)] + [("latido", CUADROS_POR_SEGUNDO)] * 3)
        self.sesion.ejecutar("return new Promise((listo) => setTimeout(listo, 500));")
        despues = self.animaciones()
        for (nombre, _, _, tiempo), (_, ahora, _, luego) in zip(antes, despues):
            self.assertEqual(ahora, estado, nombre)
            (self.assertGreater if avanza else self.assertEqual)(luego, tiempo, nombre)

    def test_en_marcha_activa_quieta_tras_otra_ventana_y_de_vuelta(self):
        # The setting that gives Web Animations their frame rate is on: without it the page would only
        # write a property of its own that WebKit ignores.
        self.assertTrue(self.sesion.ejecutar("return 'frameRate' in Animation.prototype;"))
        self.elegir_enlace()
        self.pulsar_boton_principal("conectado")
        propia = self.x.xdotool("getactivewindow")
        self.assertTrue(self.sesion.ejecutar(CON_FOCO))
        self.assertDecoracion("running", avanza=True)

        self.x.tapar()
        try:
            self.assertTrue(esperar(lambda: not self.sesion.ejecutar(CON_FOCO), 10), "la otra ventana no toma el foco")
            self.assertDecoracion("paused", avanza=False)
            # Only the decoration waits: the poll still writes the clock.
            reloj = self.leer("reloj")[0]
            self.assertTrue(esperar(lambda: self.leer("reloj")[0] != reloj, 5), reloj)
            self.assertEqual(self.leer("estado-texto"), ["Túnel protegido"])

            self.x.xdotool("windowactivate", "--sync", propia)
            self.assertTrue(esperar(lambda: self.sesion.ejecutar(CON_FOCO), 10), "la ventana no vuelve a estar activa")
            self.assertDecoracion("running", avanza=True)
        finally:
            self.x.destapar()


class DecoracionConMovimientoReducido(DiscoConectado):
    movimiento_reducido = True

    def test_conectado_sin_movimiento_y_distinto_por_color_y_texto(self):
        # Through the bridge: the next poll paints the connected disc.
        self.entorno.saltar_intro()
        self.assertTrue(self.entorno.invocar("conectar", {"enlace": ENLACE})["conectado"])
        self.assertTrue(esperar(lambda: self.estado_disco() == "conectado", 5), self.estado_disco())
        # The disc's change of colour completes at once; after it nothing on the page is left animating.
        quedan = "return document.getAnimations().map((a) => a.animationName ?? a.transitionProperty);"
        self.assertTrue(esperar(lambda: not self.sesion.ejecutar(quedan), 5), self.sesion.ejecutar(quedan))
        self.assertEqual(self.sesion.ejecutar(
            "return [getComputedStyle(document.getElementById('estado-texto')).color,"
            " getComputedStyle(document.querySelector('.barrido')).display];"), ["rgb(56, 255, 136)", "none"])
        self.assertEqual(self.leer("estado-texto"), ["Túnel protegido"])


if __name__ == "__main__":
    principal()

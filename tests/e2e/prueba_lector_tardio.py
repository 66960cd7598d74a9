"""A screen reader started after the program still hears the page: the page's process learns of a reader's
listeners from the accessibility registry while it runs, through the sandbox's D-Bus proxy. The reader here
starts only once the page is up, as a user starts Orca with Sendal already open."""

from entorno import PruebaSendal, principal
from lector import Lector


class LectorQueLlegaDespues(PruebaSendal):
    lector_pantalla = True

    def test_un_lector_arrancado_despues_oye_los_cambios_de_foco(self):
        self.entorno.saltar_intro()
        # The first AT-SPI client of this test process, and the only one on the test's bus.
        lector = Lector(self.entorno)
        lector.documento()
        self.sesion.ejecutar("document.getElementById('pestana-conexion').focus();")
        lector.enfocar_ventana()
        with lector.escuchar("object:state-changed:focused") as escucha:
            lector.teclas("Right", "Tab")
            escucha.esperar(lambda suceso: suceso.foco is not None and suceso.foco.rol == "push button", 10)
        self.assertEqual([(foco.rol, foco.nombre) for foco in escucha.focos()],
                         [("page tab", "Nodos"), ("push button", "Actualizar catálogo")])


if __name__ == "__main__":
    principal()

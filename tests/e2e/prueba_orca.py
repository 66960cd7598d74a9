"""What a blind user hears: the screen reader Debian ships, Orca, in front of the real window, driven by real key
presses, with what it says read from its own speech log (lector_orca.py). Each case asserts the words Orca
speaks after each key, in order and nothing more: the state, the error, the result and the button's name as
they are now, each said once, and no stop where nothing is said. The connected half and a signed catalog are
in prueba_orca_conectado.py, which needs a build with test settings."""

from entorno import DIRECCION_PAGINA, esperar, principal
from lector_orca import PruebaConOrca, frase
# The names alone: the module's own tests are not this file's.
from prueba_lector_pantalla import ENLACE, SIN_ESPEJOS, SIN_PROXY
from webdriver import ErrorScript

PESTANAS = {"conexion": "Conexión", "nodos": "Nodos", "seguridad": "Seguridad", "acerca": "Acerca de"}

TARJETA_VACIA = "Ningún nodo seleccionado Pulsa para abrir la lista de nodos botón de pulsación."
TARJETA_IMPORTADA = "Enlace importado Operado por un tercero · quien lo opera ve el tráfico botón de pulsación."
CONECTAR = ["Establecer túnel seguro botón de pulsación.", "Túnel inactivo."]


def pestana(panel):
    return f"{PESTANAS[panel]} pestaña de página."


def boton(nombre):
    return f"{nombre} botón de pulsación."


class Orca43(PruebaConOrca):

    def test_saltar_la_intro_lleva_al_primer_paso(self):
        # The page as it starts, intro and all; Escape is a real key on the window.
        self.orca.tras(lambda: self.sesion.ir_a(DIRECCION_PAGINA))
        self.assertEqual(self.tecla("Escape"), [TARJETA_VACIA])
        self.assertTrue(self.sesion.ejecutar("return document.getElementById('intro').hidden;"))

    def test_tab_pasa_por_cada_control_una_vez_sin_salir_de_la_pagina(self):
        dominio = self.sesion.ejecutar("return document.querySelector('[data-web=\"/es/\"]').textContent;")
        casos = {
            # panel: what each Tab from its tab says, round to the tab again
            "conexion": [[TARJETA_VACIA]],
            "nodos": [[boton("Actualizar catálogo")], [boton("Importar un enlace manualmente contraído")]],
            # A panel with no control is a stop of its own, so that the keyboard can scroll it.
            "seguridad": [["Seguridad panel de desplazamiento."]],
            "acerca": [[boton(nombre)] for nombre in
                       ["Donar por PayPal", dominio, "Privacidad", "Términos", "Uso aceptable", "Transparencia"]],
        }
        for panel, paradas in casos.items():
            with self.subTest(panel=panel):
                self.abrir_panel(panel)
                self.assertEqual(self.enfocar(f"#pestana-{panel}"), [pestana(panel)])
                dicho = [self.tecla("Tab") for _ in range(len(paradas) + 1)]
                self.assertEqual(dicho, [*paradas, [pestana(panel)]])
                # Shift+Tab goes round the other way, to the last control.
                self.assertEqual(self.tecla("shift+Tab"), paradas[-1])

    def test_las_flechas_recorren_las_pestanas(self):
        self.enfocar("#pestana-conexion")
        for tecla, panel in [("Right", "nodos"), ("Right", "seguridad"), ("Right", "acerca"), ("Right", "conexion"),
                             ("Left", "acerca"), ("Home", "conexion"), ("End", "acerca")]:
            with self.subTest(tecla=tecla, panel=panel):
                self.assertEqual(self.tecla(tecla), [pestana(panel)])

    def test_actualizar_el_catalogo_sin_espejo_dice_el_error(self):
        self.abrir_panel("nodos")
        self.assertEqual(self.enfocar("#btn-catalogo"), [boton("Actualizar catálogo")])
        # The button's description, said with it as it is put back (no full stop: Orca ends no description).
        self.assertEqual(self.tecla("Return", plazo=60), [boton("Actualizar catálogo"), SIN_ESPEJOS])
        # The result stays with the button: coming back to it says it again, once.
        self.tecla("shift+Tab")
        self.assertEqual(self.tecla("Tab"), [boton("Actualizar catálogo"), SIN_ESPEJOS])

    def test_comprobar_un_enlace_dice_el_resultado_y_usarlo_lleva_a_conectar(self):
        invalido = "vless://x"
        with self.assertRaises(ErrorScript) as rechazo:
            self.entorno.invocar("validar_enlace", {"enlace": invalido})
        error = rechazo.exception.valor
        for enlace, resultado in [(invalido, error), (ENLACE, "Correcto: Prueba · 127.0.0.1")]:
            with self.subTest(enlace=enlace):
                self.escribir_enlace(enlace)
                self.enfocar("#btn-validar")
                self.assertEqual(self.tecla("Return", frase(resultado)), [boton("Comprobar"), frase(resultado)])
        # Where the user's work goes on: "Usar este nodo", then the node card and the main button.
        self.assertEqual(self.tecla("Tab"), [boton("Usar este nodo")])
        self.assertEqual(self.tecla("Return"), [TARJETA_IMPORTADA])
        self.assertEqual(self.tecla("Tab"), CONECTAR)

    def test_conectar_sin_proxy_del_sistema_dice_el_error_y_el_boton_sigue_al_dia(self):
        self.escribir_enlace(ENLACE)
        self.sesion.pulsar(self.sesion.buscar("#btn-validar"))
        self.assertTrue(esperar(lambda: self.sesion.ejecutar("return !document.getElementById('btn-usar').disabled;"), 10))
        self.sesion.pulsar(self.sesion.buscar("#btn-usar"))
        self.assertEqual(self.enfocar("#btn-conectar"), CONECTAR)
        alerta = f"notificación {frase(SIN_PROXY)}"
        # The negotiating state while the button is busy, then the error; the repaint after it says nothing.
        self.assertEqual(self.tecla("Return", alerta), [boton("Establecer túnel seguro")[:-1] + " sombreado.", "Negociando.", alerta])
        # The alert is on the way of Tab, after the main button, which says the state as it is now.
        self.assertEqual(self.tecla("shift+Tab"), CONECTAR)
        self.assertEqual(self.tecla("Tab"), [alerta])
        self.assertEqual(self.tecla("Tab"), [pestana("conexion")])


if __name__ == "__main__":
    principal()

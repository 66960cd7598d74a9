"""What a sighted user meets with the desktop's text scale at 1.5 (GDK_DPI_SCALE, which WebKitGTK turns into
the page's zoom), at the usual window and at the smallest one: the intro's ring around the logo, not through
the name and the status lines; every tab of the header on screen; each panel opening at its top; and an error
shown in the panel where the user is."""

from entorno import DIRECCION_PAGINA, PruebaSendal, esperar, principal

# The box of each element, in CSS pixels.
CAJAS = "return arguments[0].map((s) => { const r = document.querySelector(s).getBoundingClientRect(); " \
        "return [r.left, r.top, r.right, r.bottom]; });"


def centro(caja):
    izquierda, arriba, derecha, abajo = caja
    return ((izquierda + derecha) / 2, (arriba + abajo) / 2)


class PaginaAEscala(PruebaSendal):
    variables = {"GDK_DPI_SCALE": "1.5"}
    # The usual window, then the smallest one.
    VENTANAS = [None, (520, 620)]

    def en_cada_ventana(self):
        for tamano in self.VENTANAS:
            with self.subTest(ventana=tamano or "la de siempre"):
                if tamano is not None:
                    self.sesion.cambiar_rect_ventana(width=tamano[0], height=tamano[1])
                yield tamano

    def test_el_anillo_de_la_intro_rodea_el_logo(self):
        for _ in self.en_cada_ventana():
            self.sesion.ir_a(DIRECCION_PAGINA)
            self.entorno.esperar_pagina()
            # Before the overlay closes (2.9 s). The drawn ring is the one turned a quarter, and its box follows
            # the turn.
            anillo, logo = self.sesion.ejecutar(CAJAS, ["#anillo-traza", ".intro__logo .escudo"])
            (xa, ya), (xl, yl) = centro(anillo), centro(logo)
            self.assertAlmostEqual(xa, xl, delta=1)
            self.assertAlmostEqual(ya, yl, delta=1)
            self.entorno.saltar_intro()

    def test_cada_pestana_se_ve_entera(self):
        self.entorno.pagina_sin_intro()
        for _ in self.en_cada_ventana():
            ancho = self.sesion.ejecutar("return document.documentElement.clientWidth;")
            for izquierda, _, derecha, _ in self.sesion.ejecutar(CAJAS, [f"#pestana-{p}" for p in
                                                                        ("conexion", "nodos", "seguridad", "acerca")]):
                self.assertGreaterEqual(izquierda, 0)
                self.assertLessEqual(derecha, ancho)

    def test_cada_panel_se_abre_por_arriba(self):
        self.entorno.pagina_sin_intro()
        for _ in self.en_cada_ventana():
            for desde, hacia in [("conexion", "seguridad"), ("seguridad", "acerca"), ("acerca", "nodos")]:
                with self.subTest(desde=desde, hacia=hacia):
                    self.sesion.ejecutar("document.getElementById(arguments[0]).click();"
                                         "document.querySelector('main').scrollTop = 200;", f"pestana-{desde}")
                    self.assertGreater(self.sesion.ejecutar("return document.querySelector('main').scrollTop;"), 0,
                                       "the panel does not scroll here")
                    self.sesion.ejecutar("document.getElementById(arguments[0]).click();", f"pestana-{hacia}")
                    self.assertEqual(self.sesion.ejecutar("return document.querySelector('main').scrollTop;"), 0)

    def test_un_error_se_ve_donde_esta_el_usuario(self):
        self.entorno.pagina_sin_intro()
        # A website address the bridge refuses to open, as a build with a wrong website setting would have.
        self.sesion.ejecutar("document.querySelector('meta[name=\"sendal-web\"]').content = 'ftp://prueba';"
                             "document.getElementById('pestana-acerca').click();"
                             "document.querySelector('[data-web=\"/privacidad.html\"]').click();")
        visible = """
            const aviso = document.getElementById('aviso');
            return !aviso.hidden && aviso.checkVisibility() && aviso.closest('.panel').id
                && aviso.previousElementSibling.contains(document.querySelector('[data-web="/privacidad.html"]'))
                && document.activeElement === aviso;"""
        self.assertTrue(esperar(lambda: self.sesion.ejecutar(visible), 10), self.sesion.ejecutar(
            "const a = document.getElementById('aviso'); return [a.hidden, a.closest('.panel').id, a.textContent];"))
        self.assertEqual(self.sesion.ejecutar("return document.getElementById('aviso').closest('.panel').id;"),
                         "panel-acerca")


if __name__ == "__main__":
    principal()

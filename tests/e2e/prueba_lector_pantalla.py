"""The page as a screen reader and a keyboard-only user meet it: the real window read through AT-SPI on the
test's own accessibility bus, as Orca reads it, with real key presses. Every text on screen is in the tree;
a link check, a failed connect and a failed catalog download are announced with their text; the focus goes
where the user's work goes on after each button; the tabs follow the arrows, Home and End; and names say
what the screen shows. The reader starts after the program, as in prueba_lector_tardio.py."""

from entorno import PruebaSendal, esperar, principal
from lector import Lector

ENLACE = ("vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@127.0.0.1:443?security=reality"
          "&pbk=rT7kz0Qm3YwV9eHs2LpN_a8Gd5uJcXq1Fb6Ei4Ko-Zw&sid=5f0c93d6e2a84c1d&type=tcp#Prueba")
SIN_PROXY = ("no se puede leer la configuracion de red: el proxy del sistema aun no esta implementado en esta "
             "plataforma")
SIN_ESPEJOS = "no se pudo alcanzar ningun espejo"
NOMBRE_PANEL = {"conexion": "Conexión", "nodos": "Nodos", "seguridad": "Seguridad", "acerca": "Acerca de"}

# Two catalog entries as the page paints them from a download.
NODOS = [
    {"name": "Prueba", "countryCode": "es", "config_url": ENLACE, "ping_ms": 42, "origen": "orvane"},
    {"name": "Otro", "countryCode": "", "config_url": ENLACE, "ping_ms": 0, "origen": "comunidad"},
]
PINTAR_NODOS = "(await import('sendal://app/main.js')).pintarNodos(arguments[0]);"
AVISAR = "(await import('sendal://app/main.js')).avisar(arguments[0], true);"

# The texts a reader could not hear before, by panel: the disc, the alert, the protections' detail lines
# and the catalog's entries. Each must also be among the texts the screen shows, so the sweep reads it.
TEXTOS = {
    "conexion": ["Túnel inactivo", SIN_PROXY],
    "seguridad": [
        "Sin conexión establecida.",
        "Las aplicaciones que ignoran el proxy del sistema salen por fuera.",
        "Hoy solo existe en Linux. En Windows y macOS todavía no.",
        "En una red con IPv6 el tráfico puede salir fuera del túnel.",
        "En modo proxy solo va por el túnel el DNS de las aplicaciones que respetan el proxy.",
        "Un catálogo sin firma válida se rechaza entero.",
        "Impide que te reenvíen un catálogo antiguo ya firmado.",
    ],
    "nodos": ["es · propio", "Orvane", "42 ms", "?? · operado por un tercero", "Comunitario", "? ms"],
    "acerca": ["Sin cuentas, sin registro, sin correo electrónico."],
}

# Every text node the screen shows in the header and the panel on show, white space collapsed. Hidden
# elements and what is hidden from assistive technology (decoration) are left out.
TEXTOS_EN_PANTALLA = """
    const textos = [];
    const recorrido = document.createTreeWalker(document.querySelector('.app'), NodeFilter.SHOW_TEXT);
    for (let nodo = recorrido.nextNode(); nodo; nodo = recorrido.nextNode()) {
        const texto = nodo.data.replace(/\\s+/g, ' ').trim();
        const elemento = nodo.parentElement;
        if (!texto || elemento.closest('[aria-hidden="true"]') || !elemento.checkVisibility()) continue;
        textos.push(texto);
    }
    return textos;
"""


def plano(texto):
    """A text as compared: white space collapsed, case folded (style sheets set some in capitals)."""
    return " ".join(texto.split()).casefold()


class LectorPantalla(PruebaSendal):
    lector_pantalla = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.lector = Lector(cls.entorno)

    def setUp(self):
        self.entorno.pagina_sin_intro()

    # --- helpers ---------------------------------------------------------------------------------------

    def abrir_panel(self, panel):
        self.sesion.ejecutar("document.getElementById(arguments[0]).click();", f"pestana-{panel}")
        nombre = NOMBRE_PANEL[panel]
        self.assertTrue(esperar(lambda: self.lector.buscar(
            lambda nodo: nodo.rol == "scroll pane" and nodo.nombre == nombre), 10), f"el panel {nombre} no aparece")

    def pulsar_con_teclado(self, selector):
        """Gives the element the focus, as Tab would, then presses Return on the window."""
        self.sesion.ejecutar("document.querySelector(arguments[0]).focus();", selector)
        self.lector.teclas("Return")

    def enlace_escrito(self):
        """The link typed into the import form, opened."""
        self.abrir_panel("nodos")
        self.sesion.ejecutar("document.querySelector('.importar').open = true;")
        self.sesion.escribir(self.sesion.buscar("#enlace"), ENLACE)

    def enlace_comprobado(self):
        """The link typed and checked, so that "Usar este nodo" can be pressed."""
        self.enlace_escrito()
        self.sesion.pulsar(self.sesion.buscar("#btn-validar"))
        self.assertTrue(esperar(lambda: self.sesion.ejecutar(
            "return !document.getElementById('btn-usar').disabled;"), 10), "el enlace no se dio por bueno")

    def nodo_elegido(self):
        self.enlace_comprobado()
        self.sesion.pulsar(self.sesion.buscar("#btn-usar"))

    def catalogo_pintado(self):
        self.sesion.ejecutar_async(PINTAR_NODOS, NODOS)
        self.abrir_panel("nodos")

    def texto_de(self, id):
        return self.sesion.ejecutar("return document.getElementById(arguments[0]).textContent;", id)

    def foco(self):
        enfocado = self.lector.enfocado()
        return None if enfocado is None else (enfocado.rol, enfocado.nombre)

    # --- tests -----------------------------------------------------------------------------------------

    def test_cada_texto_en_pantalla_se_lee_en_el_arbol(self):
        # What only appears later: the catalog's entries and an alert.
        self.sesion.ejecutar_async(PINTAR_NODOS, NODOS)
        self.sesion.ejecutar_async(AVISAR, SIN_PROXY)
        for panel, nombrados in TEXTOS.items():
            with self.subTest(panel=panel):
                self.abrir_panel(panel)
                en_pantalla = self.sesion.ejecutar(TEXTOS_EN_PANTALLA)
                for texto in nombrados:
                    self.assertIn(texto, en_pantalla)
                leidos = [plano(texto) for nodo in self.lector.nodos() for texto in (nodo.nombre, nodo.texto) if texto]
                perdidos = [texto for texto in en_pantalla if not any(plano(texto) in leido for leido in leidos)]
                self.assertEqual(perdidos, [])

    def test_cada_resultado_se_anuncia_con_su_texto(self):
        casos = [
            # what is pressed, how the page gets there, the button, what is announced, how urgently
            ("comprobar un enlace", self.enlace_escrito, "#btn-validar", "Correcto: Prueba · 127.0.0.1", "polite"),
            ("conectar", self.nodo_elegido, "#btn-conectar", SIN_PROXY, "assertive"),
            ("actualizar el catálogo", lambda: self.abrir_panel("nodos"), "#btn-catalogo", SIN_ESPEJOS, "polite"),
        ]
        for nombre, preparar, boton, anuncio, urgencia in casos:
            with self.subTest(nombre):
                self.setUp()
                preparar()
                # A reader has read the page before it presses anything; WebKit makes the accessible objects
                # of a region only when something asks for them, and speaks only of those it has made.
                self.lector.nodos()
                with self.lector.escuchar("object:children-changed:add") as escucha:
                    self.pulsar_con_teclado(boton)
                    # The alert is put back whole, named by its text; the other regions get a paragraph.
                    suceso = escucha.esperar(
                        lambda s: s.anadido is not None and anuncio in (s.anadido.texto, s.anadido.nombre), 60)
                self.assertIsNotNone(suceso, escucha.sucesos)
                self.assertEqual(suceso.anadido.atributos.get("container-live"), urgencia)

    def test_el_foco_sigue_al_trabajo_tras_cada_boton(self):
        tarjeta_elegida = ("push button", "Enlace importado Operado por un tercero · quien lo opera ve el tráfico")
        casos = [
            # what is pressed, how the page gets there, the button, when it has done its work, where the focus
            # is then, and where one Tab more takes it (None: not checked)
            ("Usar este nodo", self.enlace_comprobado, "#btn-usar", lambda: True, tarjeta_elegida,
             ("push button", "Establecer túnel seguro")),
            ("Usar, en el catálogo", self.catalogo_pintado, "#lista-nodos .nodo button", lambda: True,
             ("push button", "Prueba Infraestructura de Orvane · VLESS Reality"),
             ("push button", "Establecer túnel seguro")),
            ("la tarjeta del nodo", lambda: None, "#tarjeta-nodo", lambda: True, ("heading", "NODOS DE RED"),
             ("push button", "Actualizar catálogo")),
            ("Comprobar", self.enlace_escrito, "#btn-validar", lambda: self.texto_de("resultado-enlace"),
             ("push button", "Comprobar"), None),
            ("Actualizar catálogo", lambda: self.abrir_panel("nodos"), "#btn-catalogo",
             lambda: self.texto_de("estado-catalogo") == SIN_ESPEJOS, ("push button", "Actualizar catálogo"), None),
            # A failure takes the focus to the alert, named by its text.
            ("el botón principal", self.nodo_elegido, "#btn-conectar",
             lambda: self.sesion.ejecutar("return !document.getElementById('aviso').hidden;"),
             ("notification", SIN_PROXY), ("page tab", "Conexión")),
        ]
        for nombre, preparar, boton, hecho, foco, tras_tab in casos:
            with self.subTest(nombre):
                self.setUp()
                preparar()
                self.pulsar_con_teclado(boton)
                self.assertTrue(esperar(hecho, 60), "el botón no terminó su trabajo")
                self.assertTrue(esperar(lambda: self.foco() == foco, 5), self.foco())
                if tras_tab is not None:
                    self.lector.teclas("Tab")
                    self.assertTrue(esperar(lambda: self.foco() == tras_tab, 5), self.foco())

    def test_flechas_inicio_y_fin_recorren_las_pestanas(self):
        self.sesion.ejecutar("document.getElementById('pestana-conexion').focus();")
        casos = [("Right", "Nodos"), ("Right", "Seguridad"), ("Right", "Acerca de"), ("Right", "Conexión"),
                 ("Left", "Acerca de"), ("Home", "Conexión"), ("End", "Acerca de"), ("Left", "Seguridad")]
        for tecla, pestana in casos:
            with self.subTest(tecla=tecla, pestana=pestana):
                self.lector.teclas(tecla)
                self.assertTrue(esperar(lambda: self.foco() == ("page tab", pestana), 5), self.foco())
                self.assertIn("selected", self.lector.enfocado().estados)
                # The tab's panel is the one on show: only that one is in the tree.
                paneles = [nodo.nombre for nodo in self.lector.nodos() if nodo.atributos.get("tag") == "section"]
                self.assertEqual(paneles, [pestana])
        # The other tabs are out of the Tab order: one Tab goes on into the panel, which holds no control here
        # and so is a stop of its own.
        self.lector.teclas("Tab")
        self.assertTrue(esperar(lambda: self.foco() == ("scroll pane", "Seguridad"), 5), self.foco())

    def test_los_nombres_dicen_lo_que_se_ve(self):
        por_id = lambda id: lambda nodo: nodo.atributos.get("id") == id
        entrada = lambda texto: lambda nodo: nodo.rol == "list item" and nodo.texto.endswith(texto)
        casos = [
            # panel, what, how to find it, its role, its name
            ("conexion", "la tarjeta del nodo", por_id("tarjeta-nodo"), "push button",
             "Ningún nodo seleccionado Pulsa para abrir la lista de nodos"),
            ("conexion", "el punto de estado", por_id("punto"), "image", "Estado del túnel: Túnel inactivo"),
            ("nodos", "la lista de nodos", por_id("lista-nodos"), "list", ""),
            ("nodos", "la divulgación", lambda nodo: nodo.atributos.get("tag") == "summary", "push button",
             "Importar un enlace manualmente"),
            ("acerca", "las conexiones salientes", por_id("lista-privacidad"), "list", ""),
            ("acerca", "una conexión saliente", entrada("el tunel VPN al nodo elegido"), "list item",
             "el tunel VPN al nodo elegido"),
            ("acerca", "lo que no hacemos", entrada("Sin cuentas, sin registro, sin correo electrónico."), "list item",
             "Sin cuentas, sin registro, sin correo electrónico."),
        ]
        for panel, que, condicion, rol, nombre in casos:
            with self.subTest(que):
                self.abrir_panel(panel)
                self.assertTrue(esperar(lambda: self.lector.buscar(condicion), 5), "no está en el árbol")
                nodo = self.lector.buscar(condicion)
                self.assertEqual((nodo.rol, nodo.nombre), (rol, nombre))

        # The disclosure says whether it is open, and opens from the keyboard.
        self.abrir_panel("nodos")
        resumen = lambda: self.lector.buscar(lambda nodo: nodo.atributos.get("tag") == "summary")
        self.assertIn("expandable", resumen().estados)
        self.assertNotIn("expanded", resumen().estados)
        self.pulsar_con_teclado(".importar summary")
        self.assertTrue(esperar(lambda: "expanded" in resumen().estados, 5), resumen().estados)
        self.assertTrue(self.sesion.ejecutar("return document.querySelector('.importar').open;"))

if __name__ == "__main__":
    principal()

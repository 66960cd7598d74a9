"""The page for keyboard and assistive-technology users: axe-core finds nothing on any of the four panels,
and every element the keyboard reaches shows its whole focus outline."""

import os

from entorno import PruebaSendal, principal

# The accessibility engine at the version package-lock.json pins; scripts/instalar-dependencias puts it here.
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "axe-core", "axe.min.js")
TAB = "\ue004"
PANELES = ("conexion", "nodos", "seguridad", "acerca")
ENLACE = "vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@127.0.0.1:443?security=reality&pbk=k#Prueba"

# Waits until the panel shown has finished rising in: axe judges colours as they are painted.
PANEL_QUIETO = """
    await Promise.all(document.querySelector('.panel.activa').getAnimations().map((a) => a.finished));
"""

# Every violation as its rule, impact and the elements it names.
ANALIZAR = PANEL_QUIETO + """
    const resultado = await axe.run(document, {resultTypes: ['violations']});
    return resultado.violations.map((v) => [v.id, v.impact, v.nodes.map((n) => n.target.join(' '))]);
"""

# The element that has the focus, its outline (style, width, offset, colour), and by how many whole pixels
# the outline passes the visible area on each side where it does: the window's edges and the padding box
# of every ancestor that clips what overflows it bound what is seen. Layout works in fractions of a pixel;
# less than half a pixel hides no pixel of the outline.
FOCO = """
    const e = document.activeElement;
    const nombre = e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') +
        (e.className ? '.' + [...e.classList].join('.') : '') + ' ' +
        e.textContent.replace(/\\s+/g, ' ').trim().slice(0, 24);
    const estilo = getComputedStyle(e);
    const alcance = parseFloat(estilo.outlineWidth) + parseFloat(estilo.outlineOffset);
    const caja = e.getBoundingClientRect();
    const contorno = {izquierda: caja.left - alcance, arriba: caja.top - alcance,
                      derecha: caja.right + alcance, abajo: caja.bottom + alcance};
    const visible = {izquierda: 0, arriba: 0, derecha: innerWidth, abajo: innerHeight};
    for (let a = e.parentElement; a; a = a.parentElement) {
        const recorte = getComputedStyle(a);
        const borde = (lado) => parseFloat(recorte[`border${lado}Width`]);
        const exterior = a.getBoundingClientRect();
        if (recorte.overflowX !== 'visible') {
            const barra = a.offsetWidth - a.clientWidth - borde('Left') - borde('Right');
            visible.izquierda = Math.max(visible.izquierda, exterior.left + borde('Left'));
            visible.derecha = Math.min(visible.derecha, exterior.right - borde('Right') - barra);
        }
        if (recorte.overflowY !== 'visible') {
            const barra = a.offsetHeight - a.clientHeight - borde('Top') - borde('Bottom');
            visible.arriba = Math.max(visible.arriba, exterior.top + borde('Top'));
            visible.abajo = Math.min(visible.abajo, exterior.bottom - borde('Bottom') - barra);
        }
    }
    const fuera = {izquierda: visible.izquierda - contorno.izquierda, arriba: visible.arriba - contorno.arriba,
                   derecha: contorno.derecha - visible.derecha, abajo: contorno.abajo - visible.abajo};
    const cortes = {};
    for (const [lado, pixeles] of Object.entries(fuera)) {
        if (Math.round(pixeles) > 0) cortes[lado] = Math.round(pixeles);
    }
    return [e === document.body ? null : nombre,
            [estilo.outlineStyle, estilo.outlineWidth, estilo.outlineOffset, estilo.outlineColor], cortes];
"""

# A node chosen through a checked link, so that "Usar este nodo" and the main button take the focus too.
ELEGIR_NODO = """
    document.querySelector('.importar').open = true;
    document.getElementById('enlace').value = arguments[0];
    document.getElementById('btn-validar').click();
    const usar = document.getElementById('btn-usar');
    while (usar.disabled) await new Promise((listo) => setTimeout(listo, 50));
    usar.click();
"""


class Accesibilidad(PruebaSendal):

    def setUp(self):
        self.entorno.pagina_sin_intro()

    def abrir_panel(self, panel):
        self.sesion.pulsar(self.sesion.buscar(f"#pestana-{panel}"))
        self.sesion.ejecutar_async(PANEL_QUIETO)

    def recorrer_con_tab(self):
        """Tabs from the start of the document until the focus leaves the page or comes round again, and
        answers what FOCO reads at each element reached."""
        self.sesion.ejecutar("document.activeElement.blur();")
        recorrido = []
        while True:
            self.sesion.teclas(TAB)
            foco = self.sesion.ejecutar(FOCO)
            if foco[0] is None or foco[0] in (nombre for nombre, *_ in recorrido):
                return recorrido
            recorrido.append(foco)

    def test_axe_no_encuentra_nada_en_ningun_panel(self):
        with open(AXE, encoding="utf-8") as archivo:
            # What WebDriver runs is not subject to the page's content policy, so the engine can be put in.
            self.assertEqual(self.sesion.ejecutar(archivo.read() + "\nreturn typeof axe;"), "object")
        for panel in PANELES:
            with self.subTest(panel=panel):
                self.abrir_panel(panel)
                self.assertEqual(self.sesion.ejecutar_async(ANALIZAR), [])

    def test_el_contorno_del_foco_se_ve_entero(self):
        self.sesion.ejecutar_async(ELEGIR_NODO, ENLACE)
        try:
            for ancho, alto in ((640, 780), (520, 620)):
                self.sesion.cambiar_rect_ventana(width=ancho, height=alto)
                for panel in PANELES:
                    self.abrir_panel(panel)
                    recorrido = self.recorrer_con_tab()
                    nombres = [nombre.split(" ")[0] for nombre, *_ in recorrido]
                    # Only the selected tab is in the Tab order; the arrows reach the others. Nothing stops where
                    # there is nothing to do: main, which scrolls the panels, is no stop of its own.
                    self.assertEqual(nombres[0], f"button#pestana-{panel}.pestana.activa")
                    self.assertNotIn("main", nombres)
                    for nombre, contorno, cortes in recorrido:
                        with self.subTest(ventana=ancho, panel=panel, elemento=nombre):
                            # A panel with no control is a stop of its own; it reaches main's edges, which clip
                            # what passes them, so its outline lies inside, and below them while it is taller
                            # than the window: it comes into sight as the keyboard scrolls the panel.
                            panel_entero = nombre.startswith("section")
                            self.assertEqual(contorno, ["solid", "2px", "-2px" if panel_entero else "2px",
                                                        "rgb(0, 245, 255)"])
                            self.assertEqual({lado: corte for lado, corte in cortes.items()
                                              if not (panel_entero and lado == "abajo")}, {})
            # For a person to look at: a tab with its ring (the keyboard was used last, so the ring shows).
            self.sesion.cambiar_rect_ventana(width=640, height=780)
            self.sesion.ejecutar("document.getElementById('pestana-seguridad').focus();")
            self.sesion.captura(os.path.join(self.dir_capturas(), "foco-pestana.png"))
        finally:
            self.sesion.cambiar_rect_ventana(width=640, height=780)


if __name__ == "__main__":
    principal()

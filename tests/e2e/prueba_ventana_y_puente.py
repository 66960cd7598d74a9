"""The window as it opens, the page files as served, the bridge and the locks around the page."""

import time

from entorno import DIRECCION_PAGINA, OyenteLocal, PruebaSendal, esperar, principal, puerto_libre, tamano_png
from webdriver import ErrorScript, ErrorWebDriver

POLITICA = ("default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'none'; "
            "object-src 'none'; base-uri 'none'; frame-src 'none'")
CODIGO = "(()=>{document.body.innerHTML='gotcha'})()"
ENLACE = "vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@h:443?security=reality&pbk=k"
NO_SE_ABRE = "la direccion {} no se abre: solo se admiten direcciones http, https, mailto y tel"

# Fetches an address from the page and reports how it ended and every policy violation it caused.
PEDIR_Y_CONTAR_VIOLACIONES = """
    const violaciones = [];
    document.addEventListener('securitypolicyviolation',
        (evento) => violaciones.push([evento.effectiveDirective, evento.originalPolicy]));
    let resultado = 'cargada';
    try { await fetch(arguments[0]); } catch (error) { resultado = 'rechazada'; }
    await new Promise((listo) => setTimeout(listo, 300));
    return [resultado, violaciones];
"""


class VentanaYPuente(PruebaSendal):

    def marcar_documento(self):
        """Marks the document shown now, so a test can tell that it is still the same one later."""
        self.sesion.ejecutar("window.marcaDePrueba = 'sigue';")

    def assertMismoDocumento(self):
        self.assertEqual(self.sesion.url(), DIRECCION_PAGINA)
        self.assertEqual(self.sesion.ejecutar("return window.marcaDePrueba;"), "sigue")

    def cuerpo(self):
        return self.sesion.ejecutar("return document.body.innerHTML;")

    # --- the window -----------------------------------------------------------------------------------

    def test_ventana_abre_centrada_con_su_titulo_y_tamano(self):
        self.assertEqual(self.sesion.titulo(), "Sendal")
        # Under Xvfb there is no window manager, so the outer rect is the inner size; the screen is 1280x1024.
        self.assertEqual(self.sesion.rect_ventana(), {"x": 320, "y": 122, "width": 640, "height": 780})
        self.assertEqual(self.sesion.ejecutar("return [innerWidth, innerHeight];"), [640, 780])
        png = self.sesion.captura(f"{self.dir_capturas()}/ventana-inicial.png")
        self.assertEqual(tamano_png(png), (640, 780))

    def test_ventana_no_se_hace_menor_que_el_minimo(self):
        try:
            rect = self.sesion.cambiar_rect_ventana(width=400, height=400)
            self.assertEqual((rect["width"], rect["height"]), (520, 620))
            self.assertEqual(self.sesion.ejecutar("return [innerWidth, innerHeight];"), [520, 620])
        finally:
            self.sesion.cambiar_rect_ventana(width=640, height=780)

    def test_escritorio_sin_preferencia_de_movimiento(self):
        self.assertFalse(self.sesion.ejecutar("return matchMedia('(prefers-reduced-motion: reduce)').matches;"))

    # --- the page files -------------------------------------------------------------------------------

    def test_archivos_de_la_pagina_servidos_con_su_tipo(self):
        tipo, codificacion, reglas = self.sesion.ejecutar(
            "return [document.contentType, document.characterSet, document.styleSheets[0].cssRules.length];")
        self.assertEqual((tipo, codificacion), ("text/html", "UTF-8"))
        self.assertGreater(reglas, 0, "la hoja de estilos no se leyo")
        # A module script is refused unless it is served as JavaScript.
        self.assertIsNone(self.sesion.ejecutar_async("await import('sendal://app/main.js');"))

    def test_politica_de_contenido_en_cabecera_y_pagina(self):
        with OyenteLocal() as oyente:
            resultado, violaciones = self.sesion.ejecutar_async(
                PEDIR_Y_CONTAR_VIOLACIONES, f"http://127.0.0.1:{oyente.puerto}/")
        self.assertEqual(resultado, "rechazada")
        self.assertEqual(oyente.conexiones, 0)
        # One violation per policy in force: the header the shell sends and the page's own meta element.
        self.assertEqual(violaciones, [["connect-src", POLITICA], ["connect-src", POLITICA]])

    def test_direccion_desconocida_responde_404_con_la_politica(self):
        try:
            self.sesion.ir_a("sendal://app/no-existe.html")
            self.assertEqual(self.sesion.ejecutar("return [document.contentType, document.body.textContent];"),
                             ["text/plain", ""])
            with OyenteLocal() as oyente:
                _, violaciones = self.sesion.ejecutar_async(
                    PEDIR_Y_CONTAR_VIOLACIONES, f"http://127.0.0.1:{oyente.puerto}/")
            self.assertEqual(violaciones, [["connect-src", POLITICA]])
        finally:
            self.sesion.ir_a(DIRECCION_PAGINA)
            self.entorno.esperar_pagina()

    # --- the bridge -----------------------------------------------------------------------------------

    def test_comandos_responden_con_sus_datos(self):
        url = self.entorno.invocar("url_donacion")
        self.assertTrue(url.startswith("https://"), url)
        claves, salientes = self.sesion.ejecutar_async(
            "const p = await puente.invocar('info_privacidad'); return [Object.keys(p), p.conexiones_salientes];")
        self.assertEqual(claves, ["conexiones_salientes", "registro_de_accesos_del_nucleo", "sin_anuncios",
                                  "sin_cuentas", "sin_telemetria"])
        self.assertEqual(len(salientes), 4)

    def test_puente_rechaza_nombres_y_argumentos_con_su_texto(self):
        casos = [
            ("Estado", None, "Command Estado not found"),
            ("validar_enlace", {}, "invalid args `enlace` for command `validar_enlace`: missing field `enlace`"),
            ("validar_enlace", {"enlace": 5},
             "invalid args `enlace` for command `validar_enlace`: invalid type: integer `5`, expected a string"),
        ]
        for nombre, args, texto in casos:
            with self.subTest(nombre=nombre, args=args):
                with self.assertRaises(ErrorScript) as rechazo:
                    self.entorno.invocar(nombre, args)
                self.assertEqual(rechazo.exception.valor, texto)

    def test_puente_rechaza_nul_y_sustituto_suelto_con_su_texto_entero(self):
        # The page itself makes the NUL and the lone surrogate (JavaScript escapes), as a page script would.
        casos = [
            ("return await puente.invocar('estado\\u0000x');", "Command estado\\u0000x not found"),
            ("return await puente.invocar('validar_enlace', {enlace: 'vless://\\ud800'});",
             "invalid args `enlace` for command `validar_enlace`: parse error at line 1, column 26: syntax error "
             "while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"),
        ]
        for script, texto in casos:
            with self.subTest(script=script):
                with self.assertRaises(ErrorScript) as rechazo:
                    self.sesion.ejecutar_async(script)
                self.assertEqual(rechazo.exception.valor, texto)

    def test_respuesta_que_parece_codigo_llega_como_texto(self):
        # Had the code run, it would have replaced the whole body, this marker with it.
        self.sesion.ejecutar("""
            const marca = document.createElement('span');
            marca.id = 'marca-de-prueba';
            document.body.append(marca);
        """)
        # The answer of a command: a node whose label is the code, taken from the link's fragment.
        nodo = self.entorno.invocar("validar_enlace", {"enlace": f"{ENLACE}#{CODIGO}"})
        self.assertEqual(nodo["label"], CODIGO)
        # The error text of a refusal that carries the code.
        with self.assertRaises(ErrorScript) as rechazo:
            self.entorno.invocar(CODIGO)
        self.assertEqual(rechazo.exception.valor, f"Command {CODIGO} not found")
        self.assertTrue(self.sesion.ejecutar("return document.getElementById('marca-de-prueba') !== null;"))
        self.assertNotIn("gotcha", self.cuerpo())
        self.sesion.ejecutar("document.getElementById('marca-de-prueba').remove();")

    def test_puente_no_se_puede_cambiar(self):
        self.assertEqual(self.sesion.ejecutar("""
            const original = window.puente;
            window.puente = {};
            delete window.puente;
            try { puente.invocar = null; } catch (error) {}
            return [Object.isFrozen(puente), window.puente === original, typeof puente.invocar];
        """), [True, True, "function"])

    def test_abrir_solo_direcciones_del_navegador(self):
        with OyenteLocal() as oyente:
            abiertas = [f"http://127.0.0.1:{oyente.puerto}/donar?x=1", "https://example.org/ruta#parte",
                        "mailto:alguien@example.org", "tel:+34600000000"]
            rechazadas = ["javascript:alert(1)", "file:///etc/passwd", "sendal://app/index.html",
                          "data:text/html,hola", "https:sin-anfitrion", "",
                          "https://example.org/a b", "https://example.org/\t", "https://example.org/\x01",
                          "https://example.org/\x7f", "https://example.org/\x85", "mailto:a@example.org\n"]
            for direccion in rechazadas:
                with self.subTest(direccion=direccion):
                    with self.assertRaises(ErrorScript) as rechazo:
                        self.sesion.ejecutar_async("return await puente.abrir(arguments[0]);", direccion)
                    self.assertEqual(rechazo.exception.valor, NO_SE_ABRE.format(direccion))
            previas = len(self.entorno.aperturas())
            for direccion in abiertas:
                self.assertIsNone(self.sesion.ejecutar_async("return await puente.abrir(arguments[0]);", direccion))
            # Each address starts its own browser process, so they may arrive in any order.
            self.assertEqual(esperar(lambda: sorted(self.entorno.aperturas()[previas:]) if len(
                self.entorno.aperturas()) >= previas + len(abiertas) else None, 10), sorted(abiertas))
            self.assertEqual(oyente.conexiones, 0)

    # --- navigation -----------------------------------------------------------------------------------

    def test_navegacion_fuera_de_la_pagina_rechazada(self):
        enviar_formulario = """
            const formulario = document.createElement('form');
            formulario.method = 'post';
            formulario.action = arguments[0];
            document.body.append(formulario);
            formulario.submit();
        """
        with OyenteLocal() as oyente:
            previas = len(self.entorno.aperturas())
            self.marcar_documento()
            for script in ("location.href = arguments[0];", "window.open(arguments[0]);", enviar_formulario):
                with self.subTest(script=script):
                    self.sesion.ejecutar(script, f"http://127.0.0.1:{oyente.puerto}/")
                    time.sleep(1)
                    self.assertMismoDocumento()
            # A script's navigation is not a link the user followed: nothing goes to the browser either.
            self.assertEqual(len(self.entorno.aperturas()), previas)
            self.assertEqual(oyente.conexiones, 0)

    def test_carga_pedida_desde_fuera_rechazada(self):
        # The driver asks the view itself to load the address, as the program only ever does for its own
        # page; WebKit connects ahead of such a load, so a closed port stands in for the address.
        self.marcar_documento()
        with self.assertRaises(ErrorWebDriver):
            self.sesion.ir_a(f"http://127.0.0.1:{puerto_libre()}/")
        self.assertMismoDocumento()
        # The driver keeps waiting for the load it asked for, and its next screenshot would wait with it;
        # a load of our own page that completes ends that wait.
        self.sesion.ir_a(DIRECCION_PAGINA)
        self.entorno.esperar_pagina()

    def test_enlace_pulsado_va_al_navegador_del_sistema(self):
        with OyenteLocal() as oyente:
            self.marcar_documento()
            for destino in ("_self", "_blank"):
                with self.subTest(destino=destino):
                    direccion = f"http://127.0.0.1:{oyente.puerto}/{destino}"
                    self.sesion.ejecutar("""
                        const enlace = document.createElement('a');
                        enlace.id = 'enlace-de-prueba';
                        enlace.href = arguments[0];
                        enlace.target = arguments[1];
                        enlace.textContent = 'enlace';
                        enlace.style.cssText =
                            'position:fixed;top:0;left:0;z-index:2147483647;padding:20px;background:#fff';
                        document.body.append(enlace);
                    """, direccion, destino)
                    previas = len(self.entorno.aperturas())
                    self.sesion.pulsar(self.sesion.buscar("#enlace-de-prueba"))
                    self.assertEqual(esperar(lambda: self.entorno.aperturas()[previas:], 10), [direccion])
                    self.sesion.ejecutar("document.getElementById('enlace-de-prueba').remove();")
                    self.assertMismoDocumento()
            # WebKit would open a connection to a clicked link's host ahead of the navigation; none may leave.
            self.assertEqual(oyente.conexiones, 0)


class EscritorioConMovimientoReducido(PruebaSendal):
    movimiento_reducido = True

    def test_pagina_ve_la_preferencia_del_escritorio(self):
        self.assertTrue(self.sesion.ejecutar("return matchMedia('(prefers-reduced-motion: reduce)').matches;"))


class CierreDeLaVentana(PruebaSendal):

    def test_cerrar_la_ventana_termina_el_programa_con_0_y_en_silencio(self):
        # What came before is the test's doing: under automation the sandboxed web process cannot reach the
        # driver's inspector server, and says so.
        antes = self.entorno.salida_programa()
        self.sesion.cerrar_ventana()
        self.assertTrue(esperar(lambda: self.entorno.estado_salida() is not None, 20), "el programa sigue")
        self.assertEqual(self.entorno.estado_salida(), 0)
        # The close adds nothing to either stream: GLib warns there when a handler that went with the window
        # is undone again.
        self.assertEqual(self.entorno.salida_programa(), antes)


if __name__ == "__main__":
    principal()

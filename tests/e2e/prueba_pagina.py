"""The page as the user meets it: the start state, a pasted link, a connect with the stand-in core, the
catalog without mirrors, the privacy list, outside texts shown as text, the smallest window, no request
leaving the page, and the number formats."""

import os
import threading

from entorno import DIRECCION_PAGINA, OyenteLocal, PruebaSendal, esperar, principal

ENLACE = ("vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@127.0.0.1:443?security=reality"
          "&pbk=rT7kz0Qm3YwV9eHs2LpN_a8Gd5uJcXq1Fb6Ei4Ko-Zw&sid=5f0c93d6e2a84c1d&type=tcp#Prueba")
SIN_PROXY = ("no se puede leer la configuracion de red: el proxy del sistema aun no esta implementado en esta "
             "plataforma")
GUION = "—"

# textContent, className, whether it cannot be used now and hidden of each element named by id: a button is
# unavailable when disabled, or busy (aria-disabled, which keeps it focusable). The main button's halo after
# the intro comes and goes by itself (the intro's tests follow it), so its class is left out here.
LEER = """
    return arguments[0].map((id) => {
        const elemento = document.getElementById(id);
        const clases = [...elemento.classList].filter((clase) => clase !== 'revelado').join(' ');
        const inactivo = !!elemento.disabled || elemento.getAttribute('aria-disabled') === 'true';
        return [elemento.textContent, clases, inactivo, elemento.hidden];
    });
"""

# The page's modules, imported by the test: the page has loaded them already, so these are the very
# instances it runs (nothing runs a second time), and the painters work on the real document.
IMPORTAR_MODULOS = """
    const pagina = await import('sendal://app/main.js');
    const formatos = await import('sendal://app/formatos.js');
"""

# Every element under the one named by id, in document order, as tag.class and its text when it has no
# child elements: markup that slipped in as markup shows up here as elements of its own.
ESTRUCTURA = """
    return [...document.getElementById(arguments[0]).querySelectorAll('*')].map((e) =>
        [e.tagName.toLowerCase() + (e.className ? '.' + e.className.split(' ').join('.') : ''),
         e.children.length ? null : e.textContent]);
"""


class PaginaPrincipal(PruebaSendal):

    def setUp(self):
        # Each test starts from a freshly loaded page (the program keeps running) with the intro skipped.
        self.sesion.ir_a(DIRECCION_PAGINA)
        self.entorno.esperar_pagina()
        self.pulsar("saltar-intro")
        self.assertTrue(esperar(lambda: self.sesion.ejecutar("return document.getElementById('intro').hidden;"), 5))

    def pulsar(self, id):
        self.sesion.pulsar(self.sesion.buscar(f"#{id}"))

    def leer(self, *ids):
        return self.sesion.ejecutar(LEER, list(ids))

    def esperar_texto(self, id, texto, plazo=10):
        leido = esperar(lambda: self.leer(id)[0][0] == texto, plazo)
        self.assertTrue(leido, f"{id}: {self.leer(id)[0][0]!r} en vez de {texto!r}")

    def escribir_enlace(self, texto):
        self.sesion.ejecutar("document.getElementById('enlace').value = '';")
        self.sesion.escribir(self.sesion.buscar("#enlace"), texto)

    def abrir_importar(self):
        self.pulsar("pestana-nodos")
        self.sesion.pulsar(self.sesion.buscar(".importar summary"))

    def comprobar(self):
        """Presses "Comprobar" and waits until the check has answered."""
        self.pulsar("btn-validar")
        self.assertTrue(esperar(lambda: not self.leer("btn-validar")[0][2], 10))

    def elegir_enlace_pegado(self):
        self.abrir_importar()
        self.escribir_enlace(ENLACE)
        self.comprobar()
        self.pulsar("btn-usar")

    # --- start state ----------------------------------------------------------------------------------

    def test_estado_al_abrir(self):
        self.assertTrue(esperar(lambda: self.sesion.ejecutar(
            "return document.getElementById('protecciones').children.length;"), 5), "sin filas de protección")
        self.assertEqual(self.sesion.ejecutar("return document.getElementById('nucleo').dataset.estado;"),
                         "desconectado")
        self.assertEqual(self.leer("estado-texto", "btn-conectar", "nucleo-pie"), [
            ["Túnel inactivo", "nucleo__estado", False, False],
            ["Establecer túnel seguro", "boton-principal", True, False],
            ["Elige un nodo para iniciar la protección", "nucleo-pie", False, False],
        ])
        valores = self.leer("v-bajada", "v-subida", "v-inicio", "v-total", "p-socks", "p-http")
        self.assertEqual([texto for texto, *_ in valores], [GUION] * 6)
        # What the platform does not have reads "—", not the "○" of a control that exists and is off.
        filas = self.sesion.ejecutar("""
            return [...document.getElementById('protecciones').children].map((fila) => [fila.className,
                fila.querySelector('.prot__ico').textContent, fila.querySelector('.prot__txt strong').textContent,
                fila.querySelector('.prot__txt p').textContent]);
        """)
        self.assertEqual(filas, [
            ["prot prot--no", "○", "Túnel inactivo", "Sin conexión establecida."],
            ["prot prot--av", "!", "Modo proxy, no túnel completo",
             "Las aplicaciones que ignoran el proxy del sistema salen por fuera."],
            ["prot prot--no", GUION, "Kill switch: no disponible en este sistema",
             "Hoy solo existe en Linux. En Windows y macOS todavía no."],
            ["prot prot--no", GUION, "Protección IPv6: no disponible",
             "En una red con IPv6 el tráfico puede salir fuera del túnel."],
            ["prot prot--no", GUION, "DNS del sistema: sin cambiar",
             "En modo proxy solo va por el túnel el DNS de las aplicaciones que respetan el proxy."],
        ])

    def test_lista_de_privacidad_con_las_conexiones_salientes(self):
        leer_lista = ("return [...document.querySelectorAll('#lista-privacidad > *')]"
                      ".map((e) => [e.tagName, e.childElementCount, e.textContent]);")
        self.assertTrue(esperar(lambda: self.sesion.ejecutar(leer_lista), 5), "la lista sigue vacía")
        self.assertEqual(self.sesion.ejecutar(leer_lista), [
            ["LI", 0, "el tunel VPN al nodo elegido"],
            ["LI", 0, "el catalogo de nodos, solo si lo pides"],
            ["LI", 0, "la URL de donacion, solo al pulsarla"],
            ["LI", 0, "la comprobacion de actualizacion"],
        ])

    # --- choosing a node ------------------------------------------------------------------------------

    def test_enlace_pegado_se_comprueba_y_se_usa(self):
        self.abrir_importar()
        self.escribir_enlace(ENLACE)
        self.comprobar()
        self.assertEqual(self.leer("resultado-enlace", "btn-usar"), [
            ["Correcto: Prueba · 127.0.0.1", "resultado ok", False, False],
            ["Usar este nodo", "boton-sec", False, False],
        ])
        # An edit makes the earlier check worthless until the text is checked again.
        self.sesion.escribir(self.sesion.buscar("#enlace"), " ")
        self.assertTrue(self.leer("btn-usar")[0][2], "«Usar este nodo» sigue activo tras editar el enlace")
        self.comprobar()
        self.assertEqual(self.leer("resultado-enlace", "btn-usar")[1][2], False)
        self.pulsar("btn-usar")

        self.assertEqual(self.sesion.ejecutar("return document.querySelector('.panel.activa').id;"), "panel-conexion")
        self.assertEqual(self.leer("nodo-ico", "nodo-nombre", "nodo-detalle", "nucleo-pie", "btn-conectar"), [
            ["··", "tarjeta-nodo__ico", False, False],
            ["Enlace importado", "tarjeta-nodo__nombre", False, False],
            ["Operado por un tercero · quien lo opera ve el tráfico", "tarjeta-nodo__detalle", False, False],
            ["Listo para conectar", "nucleo-pie", False, False],
            ["Establecer túnel seguro", "boton-principal", False, False],
        ])
        # The polls that follow keep the button enabled: a node is chosen.
        self.assertFalse(esperar(lambda: self.leer("btn-conectar")[0][2], 2.5))

    def test_enlace_rechazado_muestra_el_texto_del_analizador(self):
        self.abrir_importar()
        casos = [
            ("https://ejemplo.org/nodo", "el enlace no empieza por vless://", "resultado err"),
            (ENLACE.replace("security=reality", "security=tls"), "el enlace no usa Reality", "resultado err"),
            (ENLACE.replace("sid=5f0c93d6e2a84c1d", "sid=5g"), "caracter no permitido en el identificador corto",
             "resultado err"),
            # Nothing but blanks: the line is cleared and nothing is asked.
            ("   ", "", "resultado"),
        ]
        for texto, mensaje, clase in casos:
            with self.subTest(texto=texto):
                # A valid check first, so that each case has a result and an enabled button to undo.
                self.escribir_enlace(ENLACE)
                self.comprobar()
                self.escribir_enlace(texto)
                self.comprobar()
                self.assertEqual(self.leer("resultado-enlace", "btn-usar"), [
                    [mensaje, clase, False, False],
                    ["Usar este nodo", "boton-sec", True, False],
                ])

    # --- connect --------------------------------------------------------------------------------------

    def procesos_nucleo(self):
        """The stand-in core processes that run now (the program looks for the core beside itself)."""
        nucleo = os.path.join(os.path.dirname(os.path.abspath(self.binario)), "xray")
        vivos = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink(f"/proc/{pid}/exe") == nucleo:
                    vivos.append(int(pid))
            except OSError:  # gone meanwhile, or not ours
                pass
        return vivos

    def dir_datos(self):
        datos = os.path.join(self.entorno.dir, "datos")
        propios = [nombre for nombre in os.listdir(datos) if nombre != "applications"]
        self.assertEqual(len(propios), 1, propios)
        return os.path.join(datos, propios[0])

    def test_conectar_con_el_nucleo_sustituto(self):
        self.elegir_enlace_pegado()
        self.assertEqual(self.procesos_nucleo(), [])
        vistos = set()
        parar = threading.Event()

        def vigilar():
            while not parar.is_set():
                vistos.update(self.procesos_nucleo())
                parar.wait(0.01)

        vigia = threading.Thread(target=vigilar)
        vigia.start()
        try:
            self.pulsar("btn-conectar")
            self.assertTrue(esperar(lambda: not self.leer("aviso")[0][3], 15), "no aparece ningún aviso")
        finally:
            parar.set()
            vigia.join()

        aviso = self.leer("aviso")[0]
        self.assertEqual(aviso, [f"✕{SIN_PROXY}", "aviso aviso--err", False, False])
        self.assertEqual(self.sesion.ejecutar(ESTRUCTURA, "aviso"), [["span.aviso__ico", "✕"],
                                                                     ["p.aviso__txt", SIN_PROXY]])
        # The core was started, found alive and stopped again: nothing of it is left.
        self.assertTrue(vistos, "el núcleo no llegó a arrancar")
        self.assertEqual(self.procesos_nucleo(), [])
        restos = {"config.json", "config.json.tmp", "proxy_anterior.json"} & set(os.listdir(self.dir_datos()))
        self.assertEqual(restos, set())
        # The next poll paints the real state again; the chosen node keeps the button enabled.
        self.assertTrue(esperar(lambda: self.sesion.ejecutar(
            "return document.getElementById('nucleo').dataset.estado;") == "desconectado", 5))
        self.assertEqual(self.leer("estado-texto", "btn-conectar", "punto"), [
            ["Túnel inactivo", "nucleo__estado", False, False],
            ["Establecer túnel seguro", "boton-principal", False, False],
            ["", "punto", False, False],
        ])
        self.assertEqual(self.leer("aviso")[0], aviso, "el aviso desapareció con el sondeo")

    # --- catalog --------------------------------------------------------------------------------------

    def test_catalogo_sin_espejos_alcanzables(self):
        lista = self.sesion.ejecutar(ESTRUCTURA, "lista-nodos")
        self.pulsar("pestana-nodos")
        self.pulsar("btn-catalogo")
        self.esperar_texto("estado-catalogo", "no se pudo alcanzar ningun espejo", plazo=60)
        self.assertEqual(self.leer("estado-catalogo", "btn-catalogo"), [
            ["no se pudo alcanzar ningun espejo", "estado-catalogo err", False, False],
            ["Actualizar catálogo", "boton-sec", False, False],
        ])
        self.assertEqual(self.sesion.ejecutar(ESTRUCTURA, "lista-nodos"), lista)
        self.assertEqual(lista, [["li.vacio", "Pulsa «Actualizar catálogo» para descargar la lista."]])

    # --- outside texts --------------------------------------------------------------------------------

    def test_aviso_con_marcado_se_muestra_como_texto(self):
        marcado = "<b>x</b><img src=x onerror=\"document.title='ejecutado'\">"
        for error, clase, icono in ((True, "aviso aviso--err", "✕"), (False, "aviso", "!")):
            with self.subTest(error=error):
                self.sesion.ejecutar_async(IMPORTAR_MODULOS + "pagina.avisar(arguments[0], arguments[1]);", marcado, error)
                self.assertEqual(self.leer("aviso"), [[icono + marcado, clase, False, False]])
                self.assertEqual(self.sesion.ejecutar(ESTRUCTURA, "aviso"), [["span.aviso__ico", icono],
                                                                             ["p.aviso__txt", marcado]])
        self.assertEqual(self.sesion.titulo(), "Sendal")

    def test_nodos_del_catalogo_con_sus_textos_como_texto(self):
        nodos = [
            {"name": "<img src=x>", "countryCode": "es", "config_url": ENLACE, "ping_ms": 0, "origen": "ORVANE"},
            {"name": "", "countryCode": "", "config_url": ENLACE, "ping_ms": 42},
            {"name": "Nodo <b>B</b>", "countryCode": "<i>de</i>", "config_url": ENLACE, "ping_ms": 120,
             "origen": "comunidad"},
        ]
        self.sesion.ejecutar_async(IMPORTAR_MODULOS + "pagina.pintarNodos(arguments[0]);", nodos)
        usar = ["button.boton-sec", "Usar"]
        self.assertEqual(self.sesion.ejecutar(ESTRUCTURA, "lista-nodos"), [
            ["li.nodo", None], ["div.nodo__txt", None], ["strong", "<img src=x>"], ["p", "es · propio"],
            ["p.origen.origen--pro", "Orvane"], ["p.ping", "? ms"], usar,
            ["li.nodo", None], ["div.nodo__txt", None], ["strong", "Nodo"], ["p", "?? · operado por un tercero"],
            ["p.origen.origen--com", "Comunitario"], ["p.ping", "42 ms"], usar,
            ["li.nodo", None], ["div.nodo__txt", None], ["strong", "Nodo <b>B</b>"],
            ["p", "<i>de</i> · operado por un tercero"],
            ["p.origen.origen--com", "Comunitario"], ["p.ping", "120 ms"], usar,
        ])
        # "Usar" on the first node: its lower-case country code shows in capitals on the card.
        self.pulsar("pestana-nodos")
        self.sesion.pulsar(self.sesion.buscar("#lista-nodos .nodo button"))
        self.assertEqual([texto for texto, *_ in self.leer("nodo-ico", "nodo-nombre", "nodo-detalle")],
                         ["ES", "<img src=x>", "Infraestructura de Orvane · VLESS Reality"])
        self.assertEqual(self.sesion.ejecutar(ESTRUCTURA, "tarjeta-nodo")[0:4], [
            ["span.tarjeta-nodo__ico", "ES"], ["span.tarjeta-nodo__texto", None],
            ["span.tarjeta-nodo__nombre", "<img src=x>"],
            ["span.tarjeta-nodo__detalle", "Infraestructura de Orvane · VLESS Reality"]])

    # --- layout and network ---------------------------------------------------------------------------

    def test_ventana_minima_boton_principal_a_la_vista(self):
        try:
            self.sesion.cambiar_rect_ventana(width=520, height=620)
            self.assertTrue(esperar(lambda: self.sesion.ejecutar("return innerWidth;") == 520, 5))
            medidas = self.sesion.ejecutar("""
                const caja = (id) => document.getElementById(id).getBoundingClientRect();
                const boton = caja('btn-conectar');
                return {boton: [boton.top, boton.bottom, boton.left, boton.right], ventana: [innerWidth, innerHeight],
                        desplazado: [scrollY, document.querySelector('main').scrollTop],
                        disco: caja('nucleo').width, derecha: caja('col-derecha').top};
            """)
            arriba, abajo, izquierda, derecha = medidas["boton"]
            ancho, alto = medidas["ventana"]
            self.assertEqual(medidas["desplazado"], [0, 0])
            self.assertTrue(0 <= arriba and abajo <= alto and 0 <= izquierda and derecha <= ancho, medidas)
            # One column with the smaller disc: the telemetry comes under the button.
            self.assertEqual(medidas["disco"], 168)
            self.assertGreaterEqual(medidas["derecha"], abajo)
        finally:
            self.sesion.cambiar_rect_ventana(width=640, height=780)

    def test_imagen_de_fuera_no_se_pide_y_la_de_datos_se_carga(self):
        svg = "data:image/svg+xml," + "<svg xmlns='http://www.w3.org/2000/svg' width='3' height='2'/>"
        with OyenteLocal() as oyente:
            resultados = self.sesion.ejecutar_async("""
                const cargar = (src) => new Promise((listo) => {
                    const imagen = document.createElement('img');
                    imagen.onload = () => listo(['cargada', imagen.naturalWidth, imagen.naturalHeight]);
                    imagen.onerror = () => listo(['rechazada', 0, 0]);
                    imagen.src = src;
                    document.body.append(imagen);
                });
                const resultados = [await cargar(arguments[0]), await cargar(arguments[1])];
                await new Promise((listo) => setTimeout(listo, 300));
                return resultados;
            """, f"http://127.0.0.1:{oyente.puerto}/x.png", svg)
        self.assertEqual(resultados, [["rechazada", 0, 0], ["cargada", 3, 2]])
        self.assertEqual(oyente.conexiones, 0)

    # --- number formats -------------------------------------------------------------------------------

    def test_formatos_de_cifras(self):
        casos = [
            ("bytes", [0], "0 B"),
            ("bytes", [1023], "1023 B"),
            ("bytes", [1536], "1.5 KB"),
            ("bytes", [102300], "99.9 KB"),
            ("bytes", [102400], "100 KB"),
            ("bytes", [1048576], "1.0 MB"),
            ("bytes", [1024 ** 3], "1.0 GB"),
            ("bytes", [1024 ** 4], "1.0 TB"),
            ("bytes", [1024 ** 5], "1024 TB"),
            ("bytes", [], "0 B"),
            ("velocidad", [1536], "1.5 KB/s"),
            ("velocidad", [0], "0 B/s"),
            ("reloj", [0], "00:00:00"),
            ("reloj", [3661], "01:01:01"),
            ("reloj", [360000], "100:00:00"),
            ("hora", [0], GUION),
            ("hora", [], GUION),
        ]
        obtenidos = self.sesion.ejecutar_async(
            IMPORTAR_MODULOS + "return arguments[0].map(([funcion, args]) => formatos[funcion](...args));",
            [[funcion, args] for funcion, args, _ in casos])
        for (funcion, args, esperado), obtenido in zip(casos, obtenidos, strict=True):
            with self.subTest(funcion=funcion, args=args):
                self.assertEqual(obtenido, esperado)


if __name__ == "__main__":
    principal()

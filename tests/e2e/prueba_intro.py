"""The intro: every way it ends, the one halo on the main button after it, a key that does not end it,
and the still, short intro when the desktop asks for less motion."""

from entorno import DIRECCION_PAGINA, PruebaSendal, esperar, principal

ESCAPE = "\ue00c"

# Records, in page time (ms since the page loaded), when the overlay hides, when its own close animation
# reports its end, and each time the main button gains or loses its halo class. The overlay hides in the
# same task as the animation's end only when that end is what closed it.
OBSERVAR = """
    window.sucesos = [];
    const intro = document.getElementById('intro');
    const boton = document.getElementById('btn-conectar');
    let conHalo = boton.classList.contains('revelado');
    new MutationObserver(() => {
        if (intro.hidden) sucesos.push(['fin', performance.now()]);
    }).observe(intro, {attributes: true, attributeFilter: ['hidden']});
    intro.addEventListener('animationend', (evento) => {
        if (evento.target === intro) sucesos.push(['cierre', performance.now()]);
    });
    new MutationObserver(() => {
        const ahora = boton.classList.contains('revelado');
        if (ahora !== conHalo) sucesos.push([ahora ? 'halo' : 'sin halo', performance.now()]);
        conHalo = ahora;
    }).observe(boton, {attributes: true, attributeFilter: ['class']});
    return [intro.hidden, conHalo, performance.now()];
"""

LEER_INTRO = """
    const texto = (id) => [document.getElementById(id).textContent, document.getElementById(id).className];
    return {oculta: document.getElementById('intro').hidden, estado: texto('intro-estado'),
            telemetria: texto('intro-telemetria'), sucesos: window.sucesos, ahora: performance.now()};
"""

# Waits in the page until its clock reads the given time (ms since load).
ESPERAR_HASTA = "await new Promise((listo) => setTimeout(listo, Math.max(0, arguments[0] - performance.now())));"

# The intro writes its telemetry line at 1.2 s and shows "READY TO CONNECT" at 1.75 s; an end before this
# leaves both undone.
ANTES_DE_LA_TELEMETRIA_MS = 1100
DESPUES_DE_LISTO_MS = 2300
# The safety timer would end the intro at 5 s: past it, nothing may happen any more.
SEGURIDAD_MS = 5000


def nombres(sucesos):
    return [nombre for nombre, _ in sucesos]


class ObservarIntro(PruebaSendal):

    def cargar_y_observar(self):
        """Loads the page again (the intro plays anew) and starts recording at once."""
        self.sesion.ir_a(DIRECCION_PAGINA)
        self.entorno.esperar_pagina()
        oculta, con_halo, ahora = self.sesion.ejecutar(OBSERVAR)
        self.assertFalse(oculta, f"la intro ya terminó a los {ahora:.0f} ms")
        self.assertFalse(con_halo)

    def leer(self):
        return self.sesion.ejecutar(LEER_INTRO)

    def esperar_suceso(self, nombre, plazo):
        self.assertTrue(esperar(lambda: nombre in nombres(self.leer()["sucesos"]), plazo), self.leer())
        return self.leer()

    def assertCerradaPorSuAnimacion(self, sucesos):
        """The overlay hid in the same task in which its close animation ended, not later (the safety timer)."""
        momentos = dict(sucesos)
        self.assertLess(momentos["cierre"] - momentos["fin"], 50, sucesos)


class IntroConMovimiento(ObservarIntro):

    def test_la_intro_termina_por_cada_via_y_deja_un_halo(self):
        saltar = lambda: self.sesion.buscar("#saltar-intro")
        casos = [
            ("Escape", lambda: self.sesion.escribir(saltar(), ESCAPE)),
            ("clic en la capa", lambda: self.sesion.pulsar(self.sesion.buscar("#intro"))),
            ("Saltar", lambda: self.sesion.pulsar(saltar())),
        ]
        for via, accion in casos:
            with self.subTest(via=via):
                self.cargar_y_observar()
                accion()
                leido = self.esperar_suceso("sin halo", 5)
                # Ended by the action: the close animation never got to report its end.
                self.assertEqual(nombres(leido["sucesos"]), ["fin", "halo", "sin halo"])
                t_fin = leido["sucesos"][0][1]
                # Past the moments of the telemetry line and of the ready line.
                self.sesion.ejecutar_async(ESPERAR_HASTA, DESPUES_DE_LISTO_MS)
                leido = self.leer()
                self.assertEqual(nombres(leido["sucesos"]), ["fin", "halo", "sin halo"], "el halo volvió")
                if t_fin >= ANTES_DE_LA_TELEMETRIA_MS:
                    self.skipTest(f"la intro terminó a los {t_fin:.0f} ms: tarde para ver cancelada la telemetría")
                # Its pending steps were cancelled: no telemetry line, no ready line.
                self.assertEqual(leido["estado"], ["INITIALIZING SECURE NETWORK", "intro__estado"])
                self.assertEqual(leido["telemetria"], ["", "intro__telemetria"])

    def test_la_intro_termina_sola_con_su_cierre(self):
        self.cargar_y_observar()
        leido = self.esperar_suceso("sin halo", 10)
        # The page's own listener of the animation's end runs before the one recording it here.
        self.assertEqual(nombres(leido["sucesos"]), ["fin", "halo", "cierre", "sin halo"])
        self.assertCerradaPorSuAnimacion(leido["sucesos"])
        # The intro asks no catalog: the line is written without a count.
        self.assertEqual(leido["estado"], ["READY TO CONNECT", "intro__estado listo"])
        self.assertEqual(leido["telemetria"], ["NETWORK STATUS: ONLINE", "intro__telemetria"])
        self.sesion.ejecutar_async(ESPERAR_HASTA, SEGURIDAD_MS + 300)
        self.assertEqual(len(self.leer()["sucesos"]), 4, "el halo volvió")

    def test_otra_tecla_no_termina_la_intro(self):
        self.cargar_y_observar()
        self.sesion.escribir(self.sesion.buscar("#saltar-intro"), "a")
        self.sesion.ejecutar_async("await new Promise((listo) => setTimeout(listo, 300));")
        leido = self.leer()
        if "cierre" in nombres(leido["sucesos"]):
            self.skipTest(f"la intro ya se cerró sola a los {leido['ahora']:.0f} ms")
        self.assertFalse(leido["oculta"])
        self.assertEqual(leido["sucesos"], [])
        # The keys that do end it still work afterwards.
        self.sesion.escribir(self.sesion.buscar("#saltar-intro"), ESCAPE)
        self.assertEqual(nombres(self.esperar_suceso("fin", 2)["sucesos"])[0], "fin")


class IntroSinMovimiento(ObservarIntro):
    movimiento_reducido = True

    def test_intro_quieta_breve_y_sin_halo(self):
        self.cargar_y_observar()
        quieta = self.sesion.ejecutar("""
            const estilo = (selector) => getComputedStyle(document.querySelector(selector));
            const estado = document.getElementById('intro-estado');
            return {oculta: document.getElementById('intro').hidden, trama: estilo('#trama').display,
                    estado: [estado.textContent, estado.className], logo: estilo('#rev-rect').height,
                    circulo: estilo('#anillo-traza').strokeDashoffset};
        """)
        # The rain is never shown, the logo and the circle stand complete, and the status line is ready at once.
        self.assertEqual(quieta, {"oculta": False, "trama": "none",
                                  "estado": ["READY TO CONNECT", "intro__estado listo"],
                                  "logo": "64px", "circulo": "0px"})
        leido = self.esperar_suceso("fin", 8)
        # Its own instant close ended it, not the safety timer; and the main button gets no halo.
        self.assertCerradaPorSuAnimacion(leido["sucesos"])
        self.sesion.ejecutar_async(ESPERAR_HASTA, SEGURIDAD_MS + 300)
        leido = self.leer()
        self.assertEqual(nombres(leido["sucesos"]), ["fin", "cierre"])
        # Written whole, without a count and without the typing cursor.
        self.assertEqual(leido["telemetria"], ["NETWORK STATUS: ONLINE", "intro__telemetria"])


if __name__ == "__main__":
    principal()

"""A small W3C WebDriver client: just the commands Sendal's end-to-end tests use, over urllib and json."""

import base64
import json
import time
import urllib.error
import urllib.request

# The W3C key under which an element reference travels.
CLAVE_ELEMENTO = "element-6066-11e4-a52e-4f735466cecf"


class ErrorWebDriver(Exception):
    """An error answer of the driver: `error` is the W3C error code, `mensaje` its text."""

    def __init__(self, error, mensaje):
        super().__init__(f"{error}: {mensaje}")
        self.error = error
        self.mensaje = mensaje


class ErrorScript(Exception):
    """A script run through `ejecutar_async` that reported a rejection: `valor` is what it was rejected with."""

    def __init__(self, valor):
        super().__init__(repr(valor))
        self.valor = valor


def pedir(base, metodo, ruta, cuerpo=None, espera=60):
    """One request to the driver; answers the `value` of its reply or raises ErrorWebDriver."""
    datos = None if cuerpo is None else json.dumps(cuerpo).encode()
    peticion = urllib.request.Request(base + ruta, data=datos, method=metodo,
                                      headers={"Content-Type": "application/json; charset=utf-8"})
    try:
        with urllib.request.urlopen(peticion, timeout=espera) as respuesta:
            valor = json.loads(respuesta.read() or b"{}").get("value")
    except urllib.error.HTTPError as fallo:
        valor = json.loads(fallo.read() or b"{}").get("value") or {}
        raise ErrorWebDriver(valor.get("error", str(fallo.code)), valor.get("message", "")) from None
    return valor


def esperar_driver(base, plazo):
    """Waits until the driver answers /status as ready."""
    limite = time.monotonic() + plazo
    while True:
        try:
            if pedir(base, "GET", "/status", espera=2).get("ready"):
                return
        except (OSError, ErrorWebDriver):
            pass
        if time.monotonic() > limite:
            raise TimeoutError(f"WebDriver en {base} no responde")
        time.sleep(0.1)


class Sesion:
    """One WebDriver session on one program window."""

    # Runs the test's body as an async function, so that `await` works inside it, and reports a rejection
    # apart from a result: a command's error text must reach the test unchanged.
    _ENVOLTORIO_ASYNC = """
        const listo = arguments[arguments.length - 1];
        const args = Array.prototype.slice.call(arguments, 0, arguments.length - 1);
        (async function () { %s }).apply(null, args).then(
            (valor) => listo({resultado: valor === undefined ? null : valor}),
            (error) => listo({rechazo: error instanceof Error ? error.message : error}));
    """

    def __init__(self, base, capacidades, espera_creacion=60):
        self.base = base
        valor = pedir(base, "POST", "/session", {"capabilities": capacidades}, espera=espera_creacion)
        self.id = valor["sessionId"]
        self.capacidades = valor.get("capabilities", {})

    def _pedir(self, metodo, ruta="", cuerpo=None, espera=60):
        return pedir(self.base, metodo, f"/session/{self.id}{ruta}", cuerpo, espera)

    def cerrar(self):
        self._pedir("DELETE", espera=20)

    def fijar_esperas(self, script_ms, carga_ms):
        """How long a script may run and a navigation may take to load; a navigation the program refuses
        never loads, so `ir_a` to one fails after `carga_ms`."""
        self._pedir("POST", "/timeouts", {"script": script_ms, "pageLoad": carga_ms})

    def ejecutar(self, script, *args):
        """Runs a synchronous script (a function body) and answers what it returns."""
        return self._pedir("POST", "/execute/sync", {"script": script, "args": list(args)})

    def ejecutar_async(self, cuerpo, *args):
        """Runs `cuerpo` as the body of an async function (`await` allowed; `arguments` holds `args`).
        Answers what it returns; raises ErrorScript with the value it was rejected with."""
        respuesta = self._pedir("POST", "/execute/async",
                                {"script": self._ENVOLTORIO_ASYNC % cuerpo, "args": list(args)})
        if "rechazo" in respuesta:
            raise ErrorScript(respuesta["rechazo"])
        return respuesta["resultado"]

    def url(self):
        return self._pedir("GET", "/url")

    def ir_a(self, url):
        self._pedir("POST", "/url", {"url": url})

    def titulo(self):
        return self._pedir("GET", "/title")

    def rect_ventana(self):
        return self._pedir("GET", "/window/rect")

    def cambiar_rect_ventana(self, **rect):
        """Moves or resizes the window (x, y, width, height) and answers the rect it ended with."""
        return self._pedir("POST", "/window/rect", rect)

    def cerrar_ventana(self):
        """Closes the window as its close button does."""
        self._pedir("DELETE", "/window")

    def teclas(self, *teclas):
        """Presses and releases each key in turn on whatever has the focus, as the keyboard does (WebDriver
        key codes: "\\ue004" is Tab)."""
        pasos = [paso for tecla in teclas for paso in ({"type": "keyDown", "value": tecla},
                                                      {"type": "keyUp", "value": tecla})]
        self._pedir("POST", "/actions", {"actions": [{"type": "key", "id": "teclado", "actions": pasos}]})

    # WebKit takes a screenshot at the page's next paint, and without GPU compositing a page that does not
    # change makes none: while the screenshot is taken, a transparent pixel changes colour on every frame.
    _REPINTAR = """
        const pixel = document.createElement('div');
        pixel.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; pointer-events: none';
        let par = false;
        const repintar = () => {
            if (!pixel.isConnected) return;
            par = !par;
            pixel.style.backgroundColor = par ? 'rgba(0, 0, 0, 0)' : 'rgba(255, 255, 255, 0)';
            requestAnimationFrame(repintar);
        };
        document.documentElement.append(pixel);
        repintar();
        return pixel;
    """

    def captura(self, ruta=None):
        """A PNG of the page as shown; also written to `ruta` when given."""
        pixel = self.ejecutar(self._REPINTAR)
        try:
            png = base64.b64decode(self._pedir("GET", "/screenshot"))
        finally:
            self.ejecutar("arguments[0].remove();", pixel)
        if ruta is not None:
            with open(ruta, "wb") as archivo:
                archivo.write(png)
        return png

    def buscar(self, selector_css):
        """The element reference of the first match of a CSS selector."""
        return self._pedir("POST", "/element", {"using": "css selector", "value": selector_css})[CLAVE_ELEMENTO]

    def pulsar(self, elemento):
        self._pedir("POST", f"/element/{elemento}/click", {})

    def texto(self, elemento):
        return self._pedir("GET", f"/element/{elemento}/text")

    def escribir(self, elemento, texto):
        self._pedir("POST", f"/element/{elemento}/value", {"text": texto})

    def vaciar(self, elemento):
        self._pedir("POST", f"/element/{elemento}/clear", {})

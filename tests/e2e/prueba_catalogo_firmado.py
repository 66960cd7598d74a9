"""A signed catalog from a mirror on loopback, through the page: an answer several times larger than one
reply of the bridge reaches the page in pieces and reads back whole. Needs a program built with the test
key, the test authority among its roots and its first mirror at the address it is given."""

import json
import urllib.parse

from entorno import PruebaSendal, principal
from espejo_firmado import parar_espejo, servir_catalogo

# Enough nodes for an answer of about 3 MB, many times the largest piece one reply of the bridge carries.
NODOS = 9000


def documento_grande():
    nodos = [{"name": f"Nodo {i} · Ñandú «{'x' * (i % 97)}»", "countryCode": ["es", "de", "jp"][i % 3],
              "flag": "🇪🇸", "config_url": f"vless://{i:08x}-0000-4000-8000-000000000000@10.0.{i // 256 % 256}.{i % 256}:443",
              "ping_ms": i % 500, "isPremium": i % 2 == 0, "origen": ["ORVANE", "comunidad"][i % 2]}
             for i in range(NODOS)]
    return {"version": 7, "updated": "2026-12-17", "nodes": nodos}


class CatalogoFirmado(PruebaSendal):

    @classmethod
    def setUpClass(cls):
        cls.catalogo = documento_grande()
        cls.espejo = servir_catalogo(cls.catalogo, urllib.parse.urlsplit(PruebaSendal.espejos[0]).port,
                                     ensure_ascii=False, separators=(",", ":"))
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        parar_espejo(cls.espejo)

    def test_un_catalogo_mayor_que_una_respuesta_llega_entero_y_en_orden(self):
        tamano = self.sesion.ejecutar_async("""
            const catalogo = await puente.invocar("obtener_catalogo");
            window.catalogoRecibido = catalogo;
            return JSON.stringify(catalogo).length;""")
        self.assertGreater(tamano, 2 * 2 ** 20)
        self.assertEqual(self.sesion.ejecutar("return window.catalogoRecibido;"), self.catalogo)
        # Twice in a row, and beside other calls: each answer's pieces come back to their own call.
        respuestas = self.sesion.ejecutar_async("""
            const [a, estado, b] = await Promise.all([puente.invocar("obtener_catalogo"), puente.invocar("estado"),
                                                      puente.invocar("obtener_catalogo")]);
            return [a.nodes.length, typeof estado.conectado, b.nodes[8999].name, JSON.stringify(a) === JSON.stringify(b)];""")
        self.assertEqual(respuestas, [NODOS, "boolean", self.catalogo["nodes"][8999]["name"], True])

    def test_una_pieza_que_nadie_espera_se_rechaza(self):
        for nombre in ["0", "99", "-1", "1x", ""]:
            with self.subTest(nombre=nombre):
                rechazo = self.sesion.ejecutar_async(f"""
                    try {{
                        await window.webkit.messageHandlers.puente.postMessage({{tipo: 'seguir', respuesta: {json.dumps(nombre)}}});
                        return null;
                    }} catch (error) {{ return error.message; }}""")
                self.assertEqual(rechazo, "llamada rechazada: el mensaje no tiene la forma del puente")


if __name__ == "__main__":
    principal()

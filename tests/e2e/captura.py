"""Takes the picture of the main window shown in the README: the program as it opens at its usual size,
the intro skipped, after the first state poll. Run it in a network namespace of its own, as the tests:

    unshare --net -- sh -c 'ip link set lo up && exec python3 tests/e2e/captura.py --sendal build/sendal'

--escala gives the desktop's text scale (GDK_DPI_SCALE), --ventana a window size such as 520x620 (the
smallest) and --intro takes the intro instead, for the pictures docs/captura-escala-1,5*.png.
"""

import argparse
import os
import time

from entorno import DIRECCION_PAGINA, EntornoSendal, esperar, tamano_png

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    analizador = argparse.ArgumentParser()
    analizador.add_argument("--sendal", required=True, help="the program")
    analizador.add_argument("--salida", default=os.path.join(RAIZ, "docs", "captura.png"))
    analizador.add_argument("--escala", help="the desktop's text scale, GDK_DPI_SCALE")
    analizador.add_argument("--ventana", help="the window's inner size, WIDTHxHEIGHT")
    analizador.add_argument("--intro", action="store_true", help="the intro, 2 s in, instead of the window")
    opciones = analizador.parse_args()

    variables = {"GDK_DPI_SCALE": opciones.escala} if opciones.escala else {}
    with EntornoSendal(opciones.sendal, variables=variables) as entorno:
        sesion = entorno.sesion
        if opciones.ventana:
            ancho, alto = (int(lado) for lado in opciones.ventana.split("x"))
            sesion.cambiar_rect_ventana(width=ancho, height=alto)
        if opciones.intro:
            # Loaded anew at this size, once the ring is drawn and the texts are in.
            sesion.ir_a(DIRECCION_PAGINA)
            time.sleep(2)
            png = sesion.captura(opciones.salida)
            print(opciones.salida, "{}x{}".format(*tamano_png(png)))
            return
        sesion.pulsar(sesion.buscar("#saltar-intro"))
        # The first poll has painted the state and the main button's halo has played out.
        listo = """
            return document.getElementById('intro').hidden
                && document.getElementById('protecciones').children.length > 0
                && !document.getElementById('btn-conectar').classList.contains('revelado');
        """
        if not esperar(lambda: sesion.ejecutar(listo), 10):
            raise TimeoutError("la ventana no llega a su estado inicial")
        os.makedirs(os.path.dirname(opciones.salida), exist_ok=True)
        png = sesion.captura(opciones.salida)
    print(opciones.salida, "{}x{}".format(*tamano_png(png)))


if __name__ == "__main__":
    main()

"""Takes the picture of the main window shown in the README: the program as it opens at its usual size,
the intro skipped, after the first state poll. Run it in a network namespace of its own, as the tests:

    unshare --net -- sh -c 'ip link set lo up && exec python3 tests/e2e/captura.py --sendal build/sendal'
"""

import argparse
import os

from entorno import EntornoSendal, esperar, tamano_png

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    analizador = argparse.ArgumentParser()
    analizador.add_argument("--sendal", required=True, help="the program")
    analizador.add_argument("--salida", default=os.path.join(RAIZ, "docs", "captura.png"))
    opciones = analizador.parse_args()

    with EntornoSendal(opciones.sendal) as entorno:
        sesion = entorno.sesion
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

#!/usr/bin/env python3
"""The connected disc photographed at fixed times of its animations, for a program and, with --antes, for
another one (the same page before a change), and how far each pair of pictures differs. Writes the
pictures as PNG files into --salida and prints one JSON object on standard output.

    disco.py --sendal <program> [--antes <program>] --salida DIR [--tolerancia N]

Both programs need the desktop proxy backend and the stand-in core beside them, as the connected soak
(bench/remojo.py). Each connects through its page; then every animation of the disc is paused and set to
the same time, counted from the moment the disc turned "conectado", and the disc is cut out of a
screenshot of the window, with the glow around it. The clock in the centre counts real seconds, so its box
is left out of the comparison. Run this inside a network namespace with only loopback up: the connected
program takes the fixed listener ports.

Figures per time: the largest difference of any channel of any pixel (0 to 255), the mean difference per
channel, and how many pixels differ by more than --tolerancia in some channel.
"""

import argparse
import json
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from entorno import EntornoSendal, esperar  # noqa: E402
from remojo import PLAZO_INTRO_S, VARIABLES_CONECTADO, conectar  # noqa: E402

# Times in seconds, on the page's grid of 12 frames a second, spread over the sweep's 5 s turn and the rings'
# 3.2 s pulse and their delays.
TIEMPOS_S = (0.5, 1.0, 1.75, 2.5, 3.25, 4.25)
# Beyond the disc's box: its rings grow 2 % and the glow reaches out past them.
MARGEN_PX = 12

# Pauses every animation of the disc at the given time (ms) and answers the boxes to cut and to leave out,
# in the screenshot's pixels.
_PARAR_EN = """
const [ms, margen] = arguments;
const nucleo = document.getElementById('nucleo');
for (const animacion of nucleo.getAnimations({subtree: true})) {
  animacion.pause();
  animacion.currentTime = ms;
}
const caja = (elemento, borde) => {
  const r = elemento.getBoundingClientRect();
  return [r.left - borde, r.top - borde, r.right + borde, r.bottom + borde]
    .map((v) => Math.round(v * devicePixelRatio));
};
return [caja(nucleo, margen), caja(document.getElementById('reloj'), 1)];
"""


# --- PNG, enough for WebKit's screenshots and for writing the cut-outs ----------------------------------

def leer_png(datos):
    """(width, height, rows of RGBA bytes) of an 8-bit RGB or RGBA PNG without interlacing."""
    if datos[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no es un PNG")
    posicion, comprimido = 8, b""
    while posicion < len(datos):
        largo, tipo = struct.unpack(">I4s", datos[posicion:posicion + 8])
        cuerpo = datos[posicion + 8:posicion + 8 + largo]
        if tipo == b"IHDR":
            ancho, alto, bits, color, _, _, entrelazado = struct.unpack(">IIBBBBB", cuerpo)
            if bits != 8 or color not in (2, 6) or entrelazado:
                raise ValueError(f"PNG no admitido: {bits} bits, color {color}, entrelazado {entrelazado}")
        elif tipo == b"IDAT":
            comprimido += cuerpo
        posicion += 12 + largo
    canales = 4 if color == 6 else 3
    crudo = zlib.decompress(comprimido)
    paso = ancho * canales
    filas, anterior = [], bytearray(paso)
    for y in range(alto):
        inicio = y * (paso + 1)
        filtro, fila = crudo[inicio], bytearray(crudo[inicio + 1:inicio + 1 + paso])
        for x in range(paso):
            a = fila[x - canales] if x >= canales else 0
            b = anterior[x]
            c = anterior[x - canales] if x >= canales else 0
            if filtro == 1:
                fila[x] = (fila[x] + a) & 0xFF
            elif filtro == 2:
                fila[x] = (fila[x] + b) & 0xFF
            elif filtro == 3:
                fila[x] = (fila[x] + (a + b) // 2) & 0xFF
            elif filtro == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                fila[x] = (fila[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        anterior = fila
        if canales == 3:
            fila = bytearray(b for i in range(ancho) for b in (*fila[3 * i:3 * i + 3], 255))
        filas.append(bytes(fila))
    return ancho, alto, filas


def escribir_png(ruta, filas):
    ancho, alto = len(filas[0]) // 4, len(filas)

    def trozo(tipo, cuerpo):
        return struct.pack(">I", len(cuerpo)) + tipo + cuerpo + struct.pack(">I", zlib.crc32(tipo + cuerpo))

    crudo = b"".join(b"\x00" + fila for fila in filas)
    with open(ruta, "wb") as archivo:
        archivo.write(b"\x89PNG\r\n\x1a\n" + trozo(b"IHDR", struct.pack(">IIBBBBB", ancho, alto, 8, 6, 0, 0, 0))
                      + trozo(b"IDAT", zlib.compress(crudo, 9)) + trozo(b"IEND", b""))


def recortar(filas, caja):
    izquierda, arriba, derecha, abajo = caja
    return [fila[4 * izquierda:4 * derecha] for fila in filas[arriba:abajo]]


# --- the pictures ----------------------------------------------------------------------------------------

def fotografiar(binario, salida, prefijo):
    """Connects, then writes <prefijo>-<ms>.png for each time; answers {ms: (cut-out rows, clock box
    relative to the cut-out)}."""
    fotos = {}
    with EntornoSendal(binario, variables=VARIABLES_CONECTADO) as entorno:
        sesion = entorno.sesion
        if not esperar(lambda: sesion.ejecutar("return document.getElementById('intro').hidden;"), PLAZO_INTRO_S,
                       paso=0.25):
            raise TimeoutError("la intro no termina")
        conectar(sesion)
        # The main button's halo and the disc's change of colour have played out.
        if not esperar(lambda: not sesion.ejecutar(
                "return document.getElementById('btn-conectar').classList.contains('revelado');"), 10):
            raise TimeoutError("el halo del boton no termina")
        sesion.ejecutar("return new Promise((listo) => setTimeout(listo, 500));")
        for segundos in TIEMPOS_S:
            ms = round(segundos * 1000)
            disco, reloj = sesion.ejecutar(_PARAR_EN, ms, MARGEN_PX)
            _, _, filas = leer_png(sesion.captura())
            recorte = recortar(filas, disco)
            escribir_png(os.path.join(salida, f"{prefijo}-{ms}.png"), recorte)
            fotos[ms] = (recorte, [reloj[0] - disco[0], reloj[1] - disco[1], reloj[2] - disco[0], reloj[3] - disco[1]])
    return fotos


def diferencia(antes, despues, fuera, tolerancia):
    if len(antes) != len(despues) or len(antes[0]) != len(despues[0]):
        raise ValueError("las fotos no tienen el mismo tamano")
    izquierda, arriba, derecha, abajo = fuera
    mayor, suma, canales, pasan = 0, 0, 0, 0
    for y, (fila_a, fila_d) in enumerate(zip(antes, despues)):
        for x in range(len(fila_a) // 4):
            if izquierda <= x < derecha and arriba <= y < abajo:
                continue
            delta = max(abs(fila_a[4 * x + c] - fila_d[4 * x + c]) for c in range(3))
            suma += sum(abs(fila_a[4 * x + c] - fila_d[4 * x + c]) for c in range(3))
            canales += 3
            mayor = max(mayor, delta)
            pasan += delta > tolerancia
    return {"mayor": mayor, "media": round(suma / canales, 3), "pixeles_fuera_de_tolerancia": pasan,
            "pixeles": canales // 3}


def principal():
    analizador = argparse.ArgumentParser()
    analizador.add_argument("--sendal", required=True)
    analizador.add_argument("--antes")
    analizador.add_argument("--salida", required=True)
    analizador.add_argument("--tolerancia", type=int, default=4, help="channel levels a pixel may differ by")
    opciones = analizador.parse_args()
    os.makedirs(opciones.salida, exist_ok=True)
    despues = fotografiar(opciones.sendal, opciones.salida, "despues")
    informe = {"tiempos_ms": sorted(despues)}
    if opciones.antes:
        antes = fotografiar(opciones.antes, opciones.salida, "antes")
        informe["diferencias"] = {ms: diferencia(antes[ms][0], despues[ms][0], despues[ms][1], opciones.tolerancia)
                                  for ms in sorted(despues)}
    json.dump(informe, sys.stdout, ensure_ascii=False)
    print()


if __name__ == "__main__":
    principal()

"""A catalog mirror on loopback serving a document signed with the test key (tests/catalog/fixtures), for a
program built with that key, the test authority among its roots and its first mirror on loopback."""

import base64
import json
import os
import subprocess
import sys
import tempfile

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURAS = os.path.join(RAIZ, "tests", "catalog", "fixtures")


def firmar(documento, destino):
    firma = subprocess.run(["openssl", "dgst", "-sha256", "-sign", os.path.join(FIXTURAS, "firma_prueba.pem"),
                            documento], check=True, capture_output=True).stdout
    with open(destino, "wb") as archivo:
        archivo.write(base64.b64encode(firma))


def arrancar_espejo(directorio, documento, puerto):
    """espejos_prueba.py with one HTTPS listener on `puerto`; it serves until its standard input closes."""
    firma = os.path.join(directorio, "servers.json.sig")
    firmar(documento, firma)
    config = os.path.join(directorio, "espejos.json")
    with open(config, "w") as archivo:
        json.dump({"registro": os.path.join(directorio, "peticiones.jsonl"),
                   "oyentes": [{"tipo": "https", "puerto": puerto,
                                "certificado": os.path.join(FIXTURAS, "servidor.pem"),
                                "clave": os.path.join(FIXTURAS, "servidor.key"),
                                "rutas": {"/servers.json": {"archivo": documento},
                                          "/servers.json.sig": {"archivo": firma}}}]}, archivo)
    espejo = subprocess.Popen([sys.executable, os.path.join(RAIZ, "tests", "catalog", "espejos_prueba.py"), config],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    espejo.stdout.readline()  # the ports: it listens from here on
    return espejo


def servir_catalogo(catalogo, puerto, **formato):
    """The catalog `catalogo` written as JSON (json.dump's `formato`) into a temporary directory and served by
    arrancar_espejo on `puerto`."""
    directorio = tempfile.mkdtemp(prefix="sendal-catalogo-")
    documento = os.path.join(directorio, "servers.json")
    with open(documento, "w", encoding="utf-8") as archivo:
        json.dump(catalogo, archivo, **formato)
    return arrancar_espejo(directorio, documento, puerto)


def parar_espejo(espejo):
    """Ends a mirror from arrancar_espejo: it stops once its standard input closes."""
    espejo.stdin.close()
    espejo.wait()

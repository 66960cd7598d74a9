"""A real VLESS + Reality node on loopback, for the tests that carry traffic through the real core.

    with NodoReality(xray, dir) as nodo:
        nodo.enlace_tcp(), nodo.enlace_grpc()      # vless:// links the page can take
        nodo.url("/pagina"), nodo.url("/archivo")  # served by name through the node only

Inside: a TLS 1.3 server that Reality hides behind (its `target`), a web server that only the node's own DNS
hosts can name (DOMINIO resolves to 127.0.0.1 there and nowhere else, so a page fetched by that name came
through the node), and the real core as the server, with a key pair made for the run, one inbound on TCP with
the vision flow and one on gRPC without a flow.
"""

import hashlib
import http.server
import ipaddress
import json
import os
import shutil
import socket
import socketserver
import ssl
import subprocess
import threading
import time
import uuid

from entorno import esperar, puerto_libre, terminar_grupo

DOMINIO = "descarga.sendal.test"
NOMBRE_SERVIDOR = "localhost"  # a name the target's certificate carries
ID_CORTO = "5f0c93d6e2a84c1d"
SERVICIO_GRPC = "tunel"
TAMANO_PAGINA = 4096
TAMANO_ARCHIVO = 24 * 1024 * 1024
_FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "catalog", "fixtures")


def contenido(tamano, semilla):
    """Bytes that a lost, doubled or reordered block would change: SHA-256 in counter mode."""
    bloques = (hashlib.sha256(f"{semilla}:{i}".encode()).digest() for i in range((tamano + 31) // 32))
    return b"".join(bloques)[:tamano]


PAGINA = contenido(TAMANO_PAGINA, "pagina")
ARCHIVO = contenido(TAMANO_ARCHIVO, "archivo")


def geoip_privado(ruta):
    """Writes a geoip.dat with the one list the client's routing names, "private": the core's own
    protobuf (GeoIPList { GeoIP entry = 1 }, GeoIP { country_code = 1; CIDR cidr = 2 },
    CIDR { bytes ip = 1; uint32 prefix = 2 }), for the reserved and local ranges."""
    redes = ["0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "127.0.0.0/8", "169.254.0.0/16", "172.16.0.0/12",
             "192.0.0.0/24", "192.0.2.0/24", "192.88.99.0/24", "192.168.0.0/16", "198.18.0.0/15",
             "198.51.100.0/24", "203.0.113.0/24", "224.0.0.0/3", "::/127", "fc00::/7", "fe80::/10", "ff00::/8"]

    def varint(n):
        salida = bytearray()
        while True:
            byte, n = n & 0x7F, n >> 7
            salida.append(byte | (0x80 if n else 0))
            if not n:
                return bytes(salida)

    def campo(numero, cuerpo):
        return varint(numero << 3 | 2) + varint(len(cuerpo)) + cuerpo

    cidrs = b""
    for texto in redes:
        red = ipaddress.ip_network(texto)
        cidrs += campo(2, campo(1, red.network_address.packed) + varint(2 << 3) + varint(red.prefixlen))
    with open(ruta, "wb") as archivo:
        archivo.write(campo(1, campo(1, b"PRIVATE") + cidrs))


def instalar_programa(programa, destino):
    """The program as a build or a package leaves it, copied into `destino`: its executable and the page's
    module beside it. Answers the executable's path; the core goes beside it (poner_nucleo)."""
    construido = os.path.dirname(os.path.abspath(programa))
    shutil.copy2(os.path.join(construido, "sendal"), os.path.join(destino, "sendal"))
    os.symlink(os.path.join(construido, "pagina-web"), os.path.join(destino, "pagina-web"))
    return os.path.join(destino, "sendal")


def poner_nucleo(destino, poner, con_geoip):
    """Puts the core beside the program in `destino` (`poner` makes the file at the path it is given: a copy,
    a link), with or without a geoip.dat of its own beside it."""
    ruta = os.path.join(destino, "xray")
    if os.path.lexists(ruta):
        os.remove(ruta)
    poner(ruta)
    geoip = os.path.join(destino, "geoip.dat")
    if con_geoip:
        geoip_privado(geoip)
    elif os.path.exists(geoip):
        os.remove(geoip)


def claves_x25519(xray):
    """A fresh Reality key pair from the core itself: (private, public)."""
    salida = subprocess.run([xray, "x25519"], capture_output=True, text=True, check=True, timeout=30).stdout
    valores = [linea.split(":", 1)[1].strip() for linea in salida.splitlines() if ":" in linea]
    return valores[0], valores[1]


class _Servidor(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


class _Contenido(http.server.BaseHTTPRequestHandler):
    """/pagina and /archivo; /relleno/<n>: n bytes of ARCHIVO over and over, for a download of any size."""
    protocol_version = "HTTP/1.1"
    rutas = {"/pagina": PAGINA, "/archivo": ARCHIVO}

    def do_GET(self):
        cuerpo = self.rutas.get(self.path)
        tamano = len(cuerpo) if cuerpo is not None else None
        if cuerpo is None and self.path.startswith("/relleno/") and self.path[9:].isdigit():
            cuerpo, tamano = ARCHIVO, int(self.path[9:])
        if cuerpo is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(tamano))
        self.end_headers()
        vista = memoryview(cuerpo)
        while tamano > 0:
            trozo = vista[:tamano]
            self.wfile.write(trozo)
            tamano -= len(trozo)

    def log_message(self, *_):
        pass


class _Objetivo(socketserver.BaseRequestHandler):
    """What Reality shows a prober: a TLS 1.3 handshake with a real certificate, then a short answer."""
    contexto = None

    def handle(self):
        try:
            with self.contexto.wrap_socket(self.request, server_side=True) as tls:
                tls.settimeout(10)
                tls.recv(4096)
                tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
        except (OSError, ssl.SSLError):
            pass


def _servir(servidor):
    hilo = threading.Thread(target=servidor.serve_forever, daemon=True)
    hilo.start()
    return servidor


class NodoReality:
    def __init__(self, xray, directorio, registro):
        self.xray = xray
        self.directorio = directorio
        self.registro = registro
        self.usuario = str(uuid.uuid4())
        self.privada, self.publica = claves_x25519(xray)
        self.puerto_tcp = puerto_libre()
        self.puerto_grpc = puerto_libre()
        self._servidores = []
        self._proceso = None

    def __enter__(self):
        try:
            self.arrancar()
        except BaseException:
            self.parar()
            raise
        return self

    def __exit__(self, *_):
        self.parar()

    def arrancar(self):
        contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        contexto.minimum_version = ssl.TLSVersion.TLSv1_3
        contexto.load_cert_chain(os.path.join(_FIXTURES, "servidor.pem"), os.path.join(_FIXTURES, "servidor.key"))
        _Objetivo.contexto = contexto
        objetivo = _servir(_Servidor(("127.0.0.1", 0), _Objetivo))
        web = _servir(_Servidor(("127.0.0.1", 0), _Contenido))
        self._servidores = [objetivo, web]
        self.puerto_web = web.server_address[1]

        ruta = os.path.join(self.directorio, "servidor.json")
        with open(ruta, "w") as archivo:
            json.dump(self.configuracion(objetivo.server_address[1]), archivo, indent=2)
        self._proceso = subprocess.Popen([self.xray, "run", "-c", ruta], stdin=subprocess.DEVNULL,
                                         stdout=self.registro, stderr=self.registro, start_new_session=True)
        for puerto in (self.puerto_tcp, self.puerto_grpc):
            if not esperar(lambda: self._proceso.poll() is not None or _escucha(puerto), 20) or self._proceso.poll() is not None:
                raise RuntimeError(f"el nodo no escucha en {puerto}")

    def parar(self):
        if self._proceso is not None:
            terminar_grupo(self._proceso)
            self._proceso = None
        for servidor in self._servidores:
            servidor.shutdown()
            servidor.server_close()
        self._servidores = []

    def configuracion(self, puerto_objetivo):
        reality = {"target": f"127.0.0.1:{puerto_objetivo}", "serverNames": [NOMBRE_SERVIDOR],
                   "privateKey": self.privada, "shortIds": [ID_CORTO]}

        def entrada(puerto, flujo, transporte):
            cliente = {"id": self.usuario, **({"flow": flujo} if flujo else {})}
            flujo_red = {"network": transporte, "security": "reality", "realitySettings": reality}
            if transporte == "grpc":
                flujo_red["grpcSettings"] = {"serviceName": SERVICIO_GRPC}
            return {"listen": "127.0.0.1", "port": puerto, "protocol": "vless",
                    "settings": {"clients": [cliente], "decryption": "none"}, "streamSettings": flujo_red}

        return {
            "log": {"loglevel": "warning", "access": "none"},
            # The test's domain is known to the node alone.
            "dns": {"hosts": {DOMINIO: "127.0.0.1"}},
            "inbounds": [entrada(self.puerto_tcp, "xtls-rprx-vision", "tcp"), entrada(self.puerto_grpc, "", "grpc")],
            "outbounds": [{"protocol": "freedom", "settings": {"domainStrategy": "UseIPv4"}}],
        }

    def enlace(self, puerto, etiqueta, *parametros, clave=None, id_corto=ID_CORTO):
        consulta = "&".join(["security=reality", f"pbk={clave or self.publica}", f"sid={id_corto}",
                             f"sni={NOMBRE_SERVIDOR}", "fp=chrome", *parametros])
        return f"vless://{self.usuario}@127.0.0.1:{puerto}?{consulta}#{etiqueta}"

    def enlace_tcp(self, etiqueta="Nodo real", **opciones):
        return self.enlace(self.puerto_tcp, etiqueta, "type=tcp", "flow=xtls-rprx-vision", **opciones)

    def enlace_grpc(self, etiqueta="Nodo gRPC", **opciones):
        return self.enlace(self.puerto_grpc, etiqueta, "type=grpc", f"serviceName={SERVICIO_GRPC}", **opciones)

    def url(self, ruta):
        return f"http://{DOMINIO}:{self.puerto_web}{ruta}"


def _escucha(puerto):
    with socket.socket() as zocalo:
        zocalo.settimeout(0.5)
        return zocalo.connect_ex(("127.0.0.1", puerto)) == 0


def curl_socks(url, plazo=120, limite=None):
    """Fetches `url` through the SOCKS5 listener, the name resolved at the far end, at most at `limite` bytes a
    second (curl's --limit-rate): (exit status, body, error output)."""
    resultado = subprocess.run(["curl", "--silent", "--show-error", "--fail", "--max-time", str(plazo),
                                *(["--limit-rate", limite] if limite else []),
                                "--socks5-hostname", "127.0.0.1:10808", "--output", "-", url],
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=plazo + 10)
    return resultado.returncode, resultado.stdout, resultado.stderr.decode(errors="replace")


if __name__ == "__main__":
    import sys
    import tempfile
    with tempfile.TemporaryDirectory() as dir, NodoReality(sys.argv[1], dir, sys.stderr) as nodo:
        print(nodo.enlace_tcp(), nodo.enlace_grpc(), nodo.url("/archivo"), sep="\n", flush=True)
        time.sleep(float(sys.argv[2]) if len(sys.argv) > 2 else 3600)

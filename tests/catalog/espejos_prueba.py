#!/usr/bin/env python3
"""Catalog mirrors on 127.0.0.1 for the download tests.

Reads one JSON document from the path given as the only argument:
  {"registro": <path of a JSON-lines request log>,
   "oyentes": [<listener>, ...]}
A listener is {"tipo": "https", "certificado": <pem>, "clave": <pem>, "rutas": {...}},
{"tipo": "http", "rutas": {...}}, {"tipo": "mudo"} (accepts connections and never answers),
{"tipo": "lleno"} (its accept queue is full, so a TCP handshake with it never completes) or
{"tipo": "cerrado"} (a port nobody listens on). A listener may name its "puerto"; otherwise the system
picks one. Each route maps a path to an action:
  {"archivo": <path>}                          200 with the file, read at request time
  {"archivo": <path>, "fragmentado": true}     the same, in chunked transfer encoding
  {"archivo": <path>, "estancar_en_cuerpo": s} headers and half the body, then silence for s seconds
  {"estado": <code>}                           that status with a short body
  {"redirigir": <url>}                         302 to the URL; "{N}" stands for the port of listener N
  {"estancar": s}                              reads the request, then silence for s seconds
  {"archivo": <path>, "demorar": s}            waits s seconds, then answers as with "archivo"
  {"archivo": <path>, "goteo": s}              the headers but their final line break, then that and
                                               the body one byte every s seconds
Unknown paths answer 404. Prints the listeners' ports as one JSON line, then serves until its
standard input closes.
"""

import http.server
import json
import os
import socket
import socketserver
import ssl
import sys
import threading
import time

registro_cerrojo = threading.Lock()


def registrar(config, indice, manejador):
    linea = json.dumps({
        "oyente": indice,
        "ruta": manejador.path,
        "version": manejador.request_version,
        "cabeceras": [[k, v] for k, v in manejador.headers.items()],
        "puerto_cliente": manejador.client_address[1],
    })
    with registro_cerrojo, open(config["registro"], "a", encoding="utf-8") as f:
        f.write(linea + "\n")


def hacer_manejador(config, indice, rutas, puertos):
    class Manejador(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        # The headers go out in a write of their own; with Nagle's algorithm the body would then wait for
        # the client's delayed acknowledgement, some 40 ms a response, as no real web server makes it wait.
        disable_nagle_algorithm = True

        def log_message(self, *args):
            pass

        def do_GET(self):
            registrar(config, indice, self)
            accion = rutas.get(self.path)
            if accion is None:
                return self.responder(404, b"no existe")
            if "estancar" in accion:
                time.sleep(accion["estancar"])
                self.close_connection = True
                return None
            if "estado" in accion:
                return self.responder(accion["estado"], b"estado")
            if "redirigir" in accion:
                destino = accion["redirigir"]
                for n, puerto in enumerate(puertos):
                    destino = destino.replace("{%d}" % n, str(puerto))
                self.send_response(302)
                self.send_header("Location", destino)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            time.sleep(accion.get("demorar", 0))
            with open(accion["archivo"], "rb") as f:
                cuerpo = f.read()
            if accion.get("fragmentado"):
                return self.responder_fragmentado(cuerpo)
            if "goteo" in accion:
                self.send_response(200)
                self.send_header("Content-Length", str(len(cuerpo)))
                self.flush_headers()
                for byte in b"\r\n" + cuerpo:
                    time.sleep(accion["goteo"])
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()
                return None
            if "estancar_en_cuerpo" in accion:
                self.send_response(200)
                self.send_header("Content-Length", str(len(cuerpo)))
                self.end_headers()
                self.wfile.write(cuerpo[: len(cuerpo) // 2])
                self.wfile.flush()
                time.sleep(accion["estancar_en_cuerpo"])
                self.close_connection = True
                return None
            return self.responder(200, cuerpo)

        def responder(self, estado, cuerpo):
            self.send_response(estado)
            self.send_header("Content-Length", str(len(cuerpo)))
            self.end_headers()
            self.wfile.write(cuerpo)

        def responder_fragmentado(self, cuerpo):
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            paso = 65536
            try:
                for i in range(0, len(cuerpo), paso):
                    trozo = cuerpo[i : i + paso]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(trozo), trozo))
                self.wfile.write(b"0\r\n\r\n")
            except OSError:
                # The client may hang up once the body passes its limit.
                self.close_connection = True

    return Manejador


class Servidor(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    contexto = None

    def finish_request(self, request, client_address):
        # The TLS handshake runs in the connection's own thread, so a client that stalls it holds
        # up no one else.
        if self.contexto is not None:
            try:
                request = self.contexto.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass


def sostener_mudo(sock):
    abiertas = []
    while True:
        conexion, _ = sock.accept()
        abiertas.append(conexion)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        config = json.load(f)
    sockets = []
    puertos = []
    rellenos = []
    for oyente in config["oyentes"]:
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.0.1", oyente.get("puerto", 0)))
        puertos.append(s.getsockname()[1])
        sockets.append(s)
    for indice, (oyente, s) in enumerate(zip(config["oyentes"], sockets)):
        tipo = oyente["tipo"]
        if tipo == "cerrado":
            s.close()
            continue
        if tipo == "lleno":
            # With a backlog of 0 one connection nobody accepts fills the queue; the kernel then drops
            # every further SYN, as a black-holed address would.
            s.listen(0)
            rellenos.append(socket.create_connection(s.getsockname()))
            continue
        s.listen(16)
        if tipo == "mudo":
            threading.Thread(target=sostener_mudo, args=(s,), daemon=True).start()
            continue
        servidor = Servidor(("127.0.0.1", 0), hacer_manejador(config, indice, oyente.get("rutas", {}), puertos),
                            bind_and_activate=False)
        servidor.socket.close()
        servidor.socket = s
        if tipo == "https":
            contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            contexto.load_cert_chain(oyente["certificado"], oyente["clave"])
            servidor.contexto = contexto
        threading.Thread(target=servidor.serve_forever, daemon=True).start()
    print(json.dumps(puertos), flush=True)
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()

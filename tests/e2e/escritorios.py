"""The two desktops whose proxy settings the connected tests change, kept in the test's home: GNOME's in
GSettings' keyfile backend, read back with the real `gsettings`; KDE's in kioslaverc, read back with KDE's
own kreadconfig5. Each gives the program's environment for it, puts the user's own proxy in place before
the program starts, and reads the settings as the desktop's tools print them."""

import os
import subprocess

from entorno import esperar

ENLACE = ("vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@127.0.0.1:443?security=reality"
          "&pbk=rT7kz0Qm3YwV9eHs2LpN_a8Gd5uJcXq1Fb6Ei4Ko-Zw&sid=5f0c93d6e2a84c1d&type=tcp#Casa")

# textContent of each element named by id.
LEER = "return arguments[0].map((id) => document.getElementById(id).textContent);"

# The driver and the program talk over loopback through GIO, which would follow the proxy settings under
# test (the user's 10.9.8.7, then our listeners): they resolve no proxy at all.
SIN_PROXY_PROPIO = {"GIO_USE_PROXY_RESOLVER": "dummy"}


class Gnome:
    variables = {**SIN_PROXY_PROPIO, "GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "ubuntu:GNOME"}

    # The user's own proxy before Sendal: a manual one, with an exception list that does not exempt
    # loopback.
    ANTES = [
        ("org.gnome.system.proxy", "mode", "'manual'"),
        ("org.gnome.system.proxy", "ignore-hosts", "['intranet.example', '*.Local']"),
        ("org.gnome.system.proxy.http", "host", "'Proxy.Antes.Example'"),
        ("org.gnome.system.proxy.http", "port", "3128"),
        ("org.gnome.system.proxy.socks", "host", "'10.9.8.7'"),
        ("org.gnome.system.proxy.socks", "port", "1080"),
    ]
    CLAVES = [
        ("org.gnome.system.proxy", clave) for clave in ("mode", "autoconfig-url", "ignore-hosts", "use-same-proxy")
    ] + [(f"org.gnome.system.proxy.{hijo}", clave) for hijo in ("http", "https", "ftp", "socks")
         for clave in ("host", "port")] + [("org.gnome.system.proxy.http", "use-authentication")]
    LOCALES = {
        "org.gnome.system.proxy mode": "'manual'",
        "org.gnome.system.proxy.http host": "'127.0.0.1'", "org.gnome.system.proxy.http port": "10809",
        "org.gnome.system.proxy.https host": "'127.0.0.1'", "org.gnome.system.proxy.https port": "10809",
        "org.gnome.system.proxy.socks host": "'127.0.0.1'", "org.gnome.system.proxy.socks port": "10808",
    }

    @staticmethod
    def poner(variables, ajustes):
        for esquema, clave, valor in ajustes:
            subprocess.run(["gsettings", "set", esquema, clave, valor], env=variables, check=True)

    @classmethod
    def preparar(cls, variables):
        cls.poner(variables, cls.ANTES)

    @classmethod
    def preparar_en_locales(cls, variables):
        """The settings on the listeners already, as a run that could not put them back left them."""
        cls.poner(variables, [(*nombre.split(" "), valor) for nombre, valor in cls.LOCALES.items()])

    @classmethod
    def leer(cls, variables):
        return {f"{esquema} {clave}": subprocess.run(["gsettings", "get", esquema, clave], env=variables, check=True,
                                                     capture_output=True, text=True).stdout.strip()
                for esquema, clave in cls.CLAVES}

    @classmethod
    def sin_proxy(cls, leidos):
        """Whether the settings read say no proxy, every address of ours gone."""
        return (leidos["org.gnome.system.proxy mode"] == "'none'"
                and all(leidos[nombre] != valor for nombre, valor in cls.LOCALES.items() if "mode" not in nombre))


class Kde:
    variables = {**SIN_PROXY_PROPIO, "XDG_CURRENT_DESKTOP": "KDE"}

    ANTES = ("[$Version]\nupdate_info=kio.upd:kf5.5\n\n[Cache]\nCacheSize=256000\n\n[Proxy Settings]\n"
             "AuthMode=0\nNoProxyFor=localhost,127.0.0.1\nProxy Config Script=\nProxyType = 2 \n"
             "httpProxy=http://Proxy.Antes.Example 3128\nReversedException=false\n")
    EN_LOCALES = ("[Proxy Settings]\nProxyType=1\nhttpProxy=http://127.0.0.1 10809\n"
                  "httpsProxy=http://127.0.0.1 10809\nsocksProxy=socks://127.0.0.1 10808\n")
    CLAVES = ["ProxyType", "httpProxy", "httpsProxy", "socksProxy", "NoProxyFor", "Proxy Config Script"]
    LOCALES = {"ProxyType": "1", "httpProxy": "http://127.0.0.1 10809", "httpsProxy": "http://127.0.0.1 10809",
               "socksProxy": "socks://127.0.0.1 10808"}

    @staticmethod
    def ruta(variables):
        return os.path.join(variables["XDG_CONFIG_HOME"], "kioslaverc")

    @classmethod
    def escribir(cls, variables, texto):
        with open(cls.ruta(variables), "w") as archivo:
            archivo.write(texto)

    @classmethod
    def preparar(cls, variables):
        cls.escribir(variables, cls.ANTES)

    @classmethod
    def preparar_en_locales(cls, variables):
        cls.escribir(variables, cls.EN_LOCALES)

    @classmethod
    def archivo(cls, variables):
        with open(cls.ruta(variables)) as archivo:
            return archivo.read()

    @classmethod
    def leer(cls, variables):
        return {clave: subprocess.run(["kreadconfig5", "--file", "kioslaverc", "--group", "Proxy Settings", "--key",
                                       clave], env=variables, check=True, capture_output=True,
                                      text=True).stdout.rstrip("\n")
                for clave in cls.CLAVES}

    @classmethod
    def sin_proxy(cls, leidos):
        # KIO reads a missing ProxyType as 0, no proxy.
        return leidos["ProxyType"] in ("", "0") and all(leidos[clave] == "" for clave in cls.LOCALES if clave != "ProxyType")


class PaginaConectada:
    """For a test case with `entorno` and `sesion`: the program's files, and a connect through the page."""

    def datos(self):
        return os.path.join(self.entorno.variables_programa["XDG_DATA_HOME"], "tech.orvane.sendal")

    def hay_registro(self):
        return os.path.exists(os.path.join(self.datos(), "proxy_anterior.json"))

    def leer(self, *ids):
        return self.sesion.ejecutar(LEER, list(ids))

    def pulsar(self, id):
        self.sesion.pulsar(self.sesion.buscar(f"#{id}"))

    def estado_disco(self):
        return self.sesion.ejecutar("return document.getElementById('nucleo').dataset.estado;")

    def elegir_enlace(self):
        self.pulsar("saltar-intro")
        self.pulsar("pestana-nodos")
        self.sesion.pulsar(self.sesion.buscar(".importar summary"))
        self.sesion.escribir(self.sesion.buscar("#enlace"), ENLACE)
        self.pulsar("btn-validar")
        self.assertTrue(esperar(lambda: self.sesion.ejecutar("return !document.getElementById('btn-usar').disabled;"), 10))
        self.pulsar("btn-usar")

    def pulsar_boton_principal(self, estado):
        self.pulsar("btn-conectar")
        self.assertTrue(esperar(lambda: self.estado_disco() == estado, 15),
                        f"el disco dice {self.estado_disco()!r}; aviso: {self.leer('aviso')}")

#!/usr/bin/env python3
"""Prints the default catalog-signing key: an RSA-3072 public key whose private half nobody holds.

The modulus is SHA-256 in counter mode over a fixed phrase, with the top bit and the low bit set.
Anyone can rerun this and get the same key, so anyone can check that no one generated it from two
primes. A default build therefore accepts no catalog until the maker passes SENDAL_CLAVE_CATALOGO.
"""
import base64
import hashlib

FRASE = b"Sendal: clave de catalogo sin duenio, derivada en abierto"


def modulo() -> int:
    bloques = b"".join(hashlib.sha256(FRASE + i.to_bytes(4, "big")).digest() for i in range(12))
    n = int.from_bytes(bloques, "big")
    return n | (1 << 3071) | 1


def der_longitud(n: int) -> bytes:
    if n < 0x80:
        return bytes([n])
    cuerpo = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(cuerpo)]) + cuerpo


def der(etiqueta: int, contenido: bytes) -> bytes:
    return bytes([etiqueta]) + der_longitud(len(contenido)) + contenido


def entero(v: int) -> bytes:
    cuerpo = v.to_bytes(v.bit_length() // 8 + 1, "big")
    return der(0x02, cuerpo)


def spki(n: int, e: int = 65537) -> bytes:
    oid_rsa = bytes.fromhex("06092a864886f70d010101")
    algoritmo = der(0x30, oid_rsa + b"\x05\x00")
    clave = der(0x30, entero(n) + entero(e))
    return der(0x30, algoritmo + der(0x03, b"\x00" + clave))


if __name__ == "__main__":
    print(base64.b64encode(spki(modulo())).decode())

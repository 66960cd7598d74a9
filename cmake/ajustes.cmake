# Build settings: fixed when the program is built, compiled in through one generated header.
set(SENDAL_DOMINIO_WEB "orvane.tech" CACHE STRING "Website domain; the site is https:// plus it")
set(SENDAL_ESPEJOS "" CACHE STRING "The three catalog mirror base URLs, ';'-separated (empty: derived from the domain)")
set(SENDAL_URL_DONACION "https://www.paypal.com/donate/?hosted_button_id=PLACEHOLDER00" CACHE STRING "Donation page URL")
set(SENDAL_MARCA_CORTA "SD" CACHE STRING "Two-character short mark")
set(SENDAL_CLAVE_CATALOGO "" CACHE STRING "Catalog-signing key: base64 of the DER SubjectPublicKeyInfo of an RSA-3072 key (empty: a key nobody holds)")
set(SENDAL_RAICES_EXTRA "" CACHE FILEPATH "PEM file trusted beside the built-in roots (test builds only)")

set(_dominio "${SENDAL_DOMINIO_WEB}")
if(SENDAL_ESPEJOS STREQUAL "")
  set(_espejos "https://catalogo.${_dominio};https://${_dominio};https://www.${_dominio}")
else()
  set(_espejos "${SENDAL_ESPEJOS}")
endif()
list(LENGTH _espejos _n)
if(NOT _n EQUAL 3)
  message(FATAL_ERROR "SENDAL_ESPEJOS needs exactly three base URLs, got ${_n}")
endif()
list(GET _espejos 0 SENDAL_ESPEJO_1)
list(GET _espejos 1 SENDAL_ESPEJO_2)
list(GET _espejos 2 SENDAL_ESPEJO_3)

string(LENGTH "${SENDAL_MARCA_CORTA}" _largo_marca)
if(NOT _largo_marca EQUAL 2)
  message(FATAL_ERROR "SENDAL_MARCA_CORTA must be two characters")
endif()

if(SENDAL_CLAVE_CATALOGO STREQUAL "")
  file(READ "${CMAKE_CURRENT_LIST_DIR}/clave_sin_dueno.b64" _clave)
  string(STRIP "${_clave}" SENDAL_CLAVE_CATALOGO_EFECTIVA)
else()
  set(SENDAL_CLAVE_CATALOGO_EFECTIVA "${SENDAL_CLAVE_CATALOGO}")
endif()

# The trusted roots are the Mozilla set of the build machine, compiled in: the system store is never read at run time.
set(SENDAL_RAICES_MOZILLA "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH "PEM bundle of the Mozilla root set to compile in")
file(READ "${SENDAL_RAICES_MOZILLA}" SENDAL_RAICES_MOZILLA_TEXTO)

set(SENDAL_RAICES_EXTRA_TEXTO "")
if(NOT SENDAL_RAICES_EXTRA STREQUAL "")
  file(READ "${SENDAL_RAICES_EXTRA}" SENDAL_RAICES_EXTRA_TEXTO)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/ajustes.h.in ${CMAKE_BINARY_DIR}/generado/ajustes.h @ONLY)

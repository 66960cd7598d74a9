# Build settings: fixed when the program is built, compiled in through one generated header.
set(SENDAL_DOMINIO_WEB "orvane.tech" CACHE STRING "Website domain; the site is https:// plus it")
set(SENDAL_ESPEJOS "" CACHE STRING "The three catalog mirror base URLs, ';'-separated (empty: derived from the domain)")
set(SENDAL_URL_DONACION "https://www.paypal.com/donate/?hosted_button_id=PLACEHOLDER00" CACHE STRING "Donation page URL")
set(SENDAL_MARCA_CORTA "SD" CACHE STRING "Two-character short mark")
set(SENDAL_CLAVE_CATALOGO "" CACHE STRING "Catalog-signing key: base64 of the DER SubjectPublicKeyInfo of an RSA-3072 key (empty: a key nobody holds)")
set(SENDAL_RAICES_EXTRA "" CACHE FILEPATH "PEM file trusted beside the built-in roots (test builds only)")
set(SENDAL_PROXY_SISTEMA "ninguno" CACHE STRING "System-proxy backend: ninguno (refuses, changes nothing) or escritorio (the desktop's own proxy settings)")
set_property(CACHE SENDAL_PROXY_SISTEMA PROPERTY STRINGS ninguno escritorio)
if(NOT SENDAL_PROXY_SISTEMA MATCHES "^(ninguno|escritorio)$")
  message(FATAL_ERROR "SENDAL_PROXY_SISTEMA must be ninguno or escritorio, got ${SENDAL_PROXY_SISTEMA}")
endif()

# Reads a file into a variable and makes it a configure dependency: a regenerated key or an updated root
# certificate re-runs CMake, which rewrites the generated header.
function(sendal_leer_archivo archivo variable)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${archivo}")
  file(READ "${archivo}" contenido)
  set(${variable} "${contenido}" PARENT_SCOPE)
endfunction()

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

# The page's content policy: sent as a header with every page file and repeated in the page's own meta
# element. The bridge is a script message handler, so the page needs no network endpoint at all.
set(SENDAL_POLITICA_CONTENIDO "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'none'; object-src 'none'; base-uri 'none'; frame-src 'none'")

string(LENGTH "${SENDAL_MARCA_CORTA}" _largo_marca)
if(NOT _largo_marca EQUAL 2)
  message(FATAL_ERROR "SENDAL_MARCA_CORTA must be two characters")
endif()

if(SENDAL_CLAVE_CATALOGO STREQUAL "")
  sendal_leer_archivo("${CMAKE_CURRENT_LIST_DIR}/clave_sin_dueno.b64" _clave)
  string(STRIP "${_clave}" SENDAL_CLAVE_CATALOGO_EFECTIVA)
else()
  set(SENDAL_CLAVE_CATALOGO_EFECTIVA "${SENDAL_CLAVE_CATALOGO}")
endif()

# The trusted roots are the Mozilla root programme's set, one certificate per file in Debian's
# ca-certificates, compiled in. Never the merged bundle in /etc/ssl/certs, which also carries whatever
# authorities the build machine added; the system store is never read at run time. A certificate added
# to or removed from the directory re-runs CMake as well.
set(SENDAL_RAICES_MOZILLA_DIR "/usr/share/ca-certificates/mozilla" CACHE PATH "Directory of the Mozilla root set's certificates (.crt, PEM) to compile in")
file(GLOB _raices CONFIGURE_DEPENDS "${SENDAL_RAICES_MOZILLA_DIR}/*.crt")
if(NOT _raices)
  message(FATAL_ERROR "No certificates in SENDAL_RAICES_MOZILLA_DIR (${SENDAL_RAICES_MOZILLA_DIR}): install ca-certificates")
endif()
list(SORT _raices)
set(SENDAL_RAICES_MOZILLA_TEXTO "")
foreach(_raiz IN LISTS _raices)
  sendal_leer_archivo("${_raiz}" _pem)
  string(APPEND SENDAL_RAICES_MOZILLA_TEXTO "${_pem}\n")
endforeach()

set(SENDAL_RAICES_EXTRA_TEXTO "")
if(NOT SENDAL_RAICES_EXTRA STREQUAL "")
  sendal_leer_archivo("${SENDAL_RAICES_EXTRA}" SENDAL_RAICES_EXTRA_TEXTO)
endif()

include(GNUInstallDirs)
set(SENDAL_DIR_PAGINA_WEB "${CMAKE_INSTALL_FULL_LIBDIR}/sendal/pagina-web")

configure_file(${CMAKE_CURRENT_LIST_DIR}/ajustes.h.in ${CMAKE_BINARY_DIR}/generado/ajustes.h @ONLY)

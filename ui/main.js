import { animarDisco } from "./disco.js";
import { bytes, GUION, hora, reloj, velocidad } from "./formatos.js";

const BARRAS = 24;
const PERIODO_SONDEO_MS = 1000;

// DOM helpers: outside text only ever goes in as text.

function $(id) {
  return document.getElementById(id);
}

function crear(etiqueta, clase, texto) {
  const elemento = document.createElement(etiqueta);
  if (clase) elemento.className = clase;
  if (texto !== undefined) elemento.textContent = texto;
  return elemento;
}

// The poll repaints every second; writing only what changed keeps an idle page from re-laying itself out.
function poner(elemento, texto) {
  if (elemento.textContent !== texto) elemento.textContent = texto;
}

// Setting a reflected property writes its attribute even when the value stays the same, a mutation
// every second; the poll leaves an unchanged page alone.
function ajustar(elemento, propiedad, valor) {
  if (elemento[propiedad] !== valor) elemento[propiedad] = valor;
}

// WebKitGTK tells no reader that a name, a description or a state changed, and a reader keeps what it first
// read of an element: an element whose name or description changes is put back as a new one, keeping the
// focus if it had it (or taking it, with `enfocar`), so that a reader reads it anew and speaks it when it
// has the focus (see peculiaridades_webkit.h). That happens in a task of its own, once WebKit has made the
// accessible objects of what changed, which the new element's name and description are read from; several
// calls in one task put it back once. Listeners stay with the old element: what is put back is wired at the
// document (iniciar).
const porRenovar = new Map();

function renovar(id, enfocar = false) {
  if (!porRenovar.has(id)) {
    setTimeout(() => {
      const elemento = $(id);
      const nuevo = elemento.cloneNode(true);
      const enfocado = document.activeElement === elemento;
      elemento.replaceWith(nuevo);
      if (enfocado || porRenovar.get(id)) nuevo.focus();
      porRenovar.delete(id);
    });
  }
  porRenovar.set(id, porRenovar.get(id) || enfocar);
}

// Every text a reader must hear when it changes goes through here. A live region is heard only when an
// element is inserted into it, so its text sits in a paragraph of its own, replaced whole. Orca 43 presents
// no live region of WebKitGTK at all: it hears a result through `origen`, the control that asked for it and
// that the region describes (aria-describedby), put back with its new description.
function anunciar(region, texto, origen = null) {
  if (region.textContent !== texto) {
    region.replaceChildren(...(texto ? [crear("p", "anuncio", texto)] : []));
  }
  if (origen) renovar(origen.id);
}

// A busy button keeps the focus: aria-disabled says it cannot be pressed now while it stays focusable,
// where `disabled` would drop the focus out of the page. Its handler ignores presses meanwhile.
function ocupar(boton, ocupado) {
  if (ocupado) boton.setAttribute("aria-disabled", "true");
  else boton.removeAttribute("aria-disabled");
}

function ocupado(boton) {
  return boton.getAttribute("aria-disabled") === "true";
}

function esObjeto(valor) {
  return valor !== null && typeof valor === "object";
}

function textoError(error) {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

function invocar(nombre, argumentos = {}) {
  return window.puente.invocar(nombre, argumentos);
}

let nodoElegido = null;
const caudal = new Array(BARRAS).fill(0);
let temporizador = 0;

let sondeoEnCurso = false;
let proteccionesPintadas = "";
// Whether the state last painted was connected: a poll that then finds no connection, without the page
// having asked for its end, means the core stopped by itself.
let conectadoPintado = false;

async function refrescar() {
  // A poll waits behind the commands ahead of it on the shared command thread (a connect, a disconnect,
  // a statistics query of up to a few seconds; the catalog has a thread of its own): rather than queue up
  // more, the one already waiting brings the fresh state.
  if (sondeoEnCurso) return;
  sondeoEnCurso = true;
  try {
    const e = await invocar("estado");
    const detenido = nucleoDetenido(e);
    pintarEstado(e);
    if (detenido) await avisarNucleoDetenido();
  } catch (error) {
    avisar(`No se pudo leer el estado: ${textoError(error)}`, true);
  } finally {
    sondeoEnCurso = false;
  }
}

// The main button is named by its words and described by the disc: it is put back whenever either changes.
function lecturaBoton() {
  return `${$("btn-conectar").textContent}\n${$("estado-texto").textContent}`;
}

let botonLeido = lecturaBoton();

function renovarBotonPrincipal() {
  const lectura = lecturaBoton();
  if (lectura === botonLeido) return;
  botonLeido = lectura;
  const boton = $("btn-conectar");
  // The words' own case: the style sheet shows them in capitals.
  boton.setAttribute("aria-label", boton.textContent);
  renovar(boton.id);
}

function nucleoDetenido(e) {
  return conectadoPintado && !(esObjeto(e) && e.conectado === true);
}

// The poll that found the core gone has put the proxy settings back already; a disconnect tells whether
// that worked (and tries again if it did not), so the alert says what really happened.
async function avisarNucleoDetenido() {
  conectadoPintado = false;
  try {
    pintarEstado(await invocar("desconectar"));
    avisar("El núcleo se detuvo y la conexión terminó; tus ajustes de proxy volvieron a como estaban.", true);
  } catch (error) {
    avisar(textoError(error), true);
  }
}

function pintarDisco(estado, clasePunto, texto) {
  const nucleo = $("nucleo");
  if (nucleo.dataset.estado !== estado) nucleo.dataset.estado = estado;
  const punto = $("punto");
  if (punto.className !== clasePunto) punto.className = clasePunto;
  // The dot says by colour alone what the disc says in words.
  const etiqueta = `Estado del túnel: ${texto}`;
  if (punto.getAttribute("aria-label") !== etiqueta) punto.setAttribute("aria-label", etiqueta);
  anunciar($("estado-texto"), texto);
}

function pintarEstado(e) {
  const r = esObjeto(e) ? e : {};
  const boton = $("btn-conectar");
  const relojVisible = $("reloj");
  conectadoPintado = r.conectado === true;

  if (r.conectado === true) {
    pintarDisco("conectado", "punto on", "Túnel protegido");
    poner(relojVisible, reloj(r.duracion_s ?? 0));
    ajustar(relojVisible, "hidden", false);
    poner($("nucleo-pie"), r.nodo ? `Conectado a ${r.nodo}` : "Conexión activa");
    poner(boton, "Cortar túnel");
    if (boton.dataset.modo !== "cortar") boton.dataset.modo = "cortar";
    ajustar(boton, "disabled", false);
    poner($("v-bajada"), velocidad(r.bajada_bps));
    poner($("v-subida"), velocidad(r.subida_bps));
    poner($("v-inicio"), hora(r.inicio_unix));
    poner($("v-total"), bytes((Number(r.subida_bytes) || 0) + (Number(r.bajada_bytes) || 0)));
    poner($("p-socks"), `127.0.0.1:${r.puerto_socks}`);
    poner($("p-http"), `127.0.0.1:${r.puerto_http}`);
    caudal.push((Number(r.bajada_bps) || 0) + (Number(r.subida_bps) || 0));
    caudal.shift();
  } else {
    pintarDisco("desconectado", "punto", "Túnel inactivo");
    ajustar(relojVisible, "hidden", true);
    poner($("nucleo-pie"), nodoElegido ? "Listo para conectar" : "Elige un nodo para iniciar la protección");
    poner(boton, "Establecer túnel seguro");
    if ("modo" in boton.dataset) delete boton.dataset.modo;
    ajustar(boton, "disabled", !nodoElegido);
    for (const id of ["v-bajada", "v-subida", "v-inicio", "v-total", "p-socks", "p-http"]) poner($(id), GUION);
    caudal.fill(0);
  }
  pintarCaudal();
  pintarProtecciones(e);
  renovarBotonPrincipal();
}

function pintarCaudal() {
  const grafico = $("caudal");
  if (grafico.children.length !== caudal.length) {
    grafico.replaceChildren(...caudal.map(() => document.createElement("span")));
  }
  const tope = Math.max(1, ...caudal);
  caudal.forEach((valor, i) => {
    const parte = String(Math.max(2, (valor / tope) * 100) / 100);
    const barra = grafico.children[i];
    if (barra.style.getPropertyValue("--h") !== parte) barra.style.setProperty("--h", parte);
  });
}

const TEXTOS_PROTECCION = [
  ["killswitch_activo", [
    ["Kill switch activo", "Si el túnel cae, la red se corta en vez de salir sin proteger."],
    ["Kill switch inactivo", "Se activa al conectar, si autorizas el cambio de cortafuegos."],
    ["Kill switch: no disponible en este sistema", "Hoy solo existe en Linux. En Windows y macOS todavía no."],
  ]],
  ["ipv6_bloqueado", [
    ["IPv6 bloqueado en el túnel", "El tráfico IPv6 se descarta en vez de salir por fuera."],
    ["IPv6 sin bloquear", "Se bloquea al conectar."],
    ["Protección IPv6: no disponible", "En una red con IPv6 el tráfico puede salir fuera del túnel."],
  ]],
  ["dns_protegido", [
    ["DNS del sistema dentro del túnel", "Todas las consultas salen por el nodo."],
    ["DNS del sistema sin proteger", "Se protege al conectar."],
    ["DNS del sistema: sin cambiar", "En modo proxy solo va por el túnel el DNS de las aplicaciones que respetan el proxy."],
  ]],
];

// true, false and null mean three different things (on, off, absent here) and are never merged.
function filaProteccion(valor, [activa, inactiva, ausente]) {
  if (valor === true) return ["ok", "✓", ...activa];
  if (valor === false) return ["no", "○", ...inactiva];
  return ["no", GUION, ...ausente];
}

function pintarProtecciones(e) {
  const r = esObjeto(e) ? e : { conectado: e };
  const filas = [
    r.conectado === true
      ? ["ok", "✓", "Tráfico cifrado hasta el nodo", "VLESS sobre XTLS-Reality."]
      : ["no", "○", "Túnel inactivo", "Sin conexión establecida."],
    ["av", "!", "Modo proxy, no túnel completo", "Las aplicaciones que ignoran el proxy del sistema salen por fuera."],
    ...TEXTOS_PROTECCION.map(([campo, textos]) => filaProteccion(r[campo], textos)),
  ];
  const huella = JSON.stringify(filas);
  if (huella === proteccionesPintadas) return;
  proteccionesPintadas = huella;
  $("protecciones").replaceChildren(...filas.map(([clase, icono, titulo, detalle]) => {
    const fila = crear("div", `prot prot--${clase}`);
    const ico = crear("span", "prot__ico", icono);
    ico.setAttribute("aria-hidden", "true");
    const txt = crear("div", "prot__txt");
    txt.append(crear("strong", "", titulo), crear("p", "", detalle));
    fila.append(ico, txt);
    return fila;
  }));
}

async function alternarConexion() {
  const boton = $("btn-conectar");
  if (ocupado(boton)) return;
  ocupar(boton, true);
  ocultarAviso();
  // A press on "Cortar túnel" never connects, even when the connection ended meanwhile.
  const cortar = boton.dataset.modo === "cortar";
  try {
    const actual = await invocar("estado");
    if (nucleoDetenido(actual)) {
      pintarResultado(actual);
      await avisarNucleoDetenido();
    } else if (esObjeto(actual) && actual.conectado === true) {
      conectadoPintado = false;
      pintarResultado(await invocar("desconectar"));
    } else if (cortar) {
      pintarResultado(actual);
    } else if (!nodoElegido) {
      avisar("Elige un nodo del catálogo o importa un enlace.", false, boton);
    } else {
      pintarDisco("conectando", "punto mid", "Negociando");
      poner($("nucleo-pie"), "Estableciendo túnel cifrado…");
      renovarBotonPrincipal();
      pintarResultado(await invocar("conectar", { enlace: nodoElegido.enlace }));
    }
  } catch (error) {
    // The alert speaks for the failure; the button is put back once the next poll repaints the disc.
    pintarDisco("error", "punto err", "Error");
    avisar(textoError(error), true, $("btn-conectar"));
    refrescar();
  } finally {
    // The button may have been put back meanwhile.
    ocupar($("btn-conectar"), false);
  }
}

// The answer of a connect or disconnect, with the button free again before it is put back and read.
function pintarResultado(estado) {
  ocupar($("btn-conectar"), false);
  pintarEstado(estado);
}

// The alert line shows where the user is: right after `junto`, the control whose action failed (after its
// row of buttons), else under the main button when the connection panel is open, else at the top of the
// panel that is. It takes the focus, so that every reader says it, unless the user is typing; it is named
// by its text (aria-labelledby), which Orca says with it.
function avisar(texto, error, junto = null) {
  const aviso = $("aviso");
  const clase = error ? "aviso aviso--err" : "aviso";
  // A poll that keeps failing reports the same failure every second: an alert on screen is said once.
  const mismo = aviso.className === clase && aviso.querySelector(".aviso__txt")?.textContent === texto;
  if (!aviso.hidden && mismo) return;
  const abierto = document.querySelector(".panel.activa");
  if (junto) (junto.closest(".enlaces") ?? junto).after(aviso);
  else if (abierto.id === "panel-conexion") $("btn-conectar").after(aviso);
  else abierto.prepend(aviso);
  aviso.className = clase;
  const ico = crear("span", "aviso__ico", error ? "✕" : "!");
  ico.setAttribute("aria-hidden", "true");
  // A paragraph, not a span: WebKitGTK drops a span's text inside a flex box (see peculiaridades_webkit.h).
  const linea = crear("p", "aviso__txt", texto);
  linea.id = "aviso-texto";
  aviso.replaceChildren(ico, linea);
  aviso.hidden = false;
  renovar(aviso.id, !document.activeElement?.matches("textarea"));
}

function ocultarAviso() {
  $("aviso").hidden = true;
}

async function cargarCatalogo() {
  const boton = $("btn-catalogo");
  if (ocupado(boton)) return;
  const estado = $("estado-catalogo");
  ocupar(boton, true);
  estado.className = "estado-catalogo";
  anunciar(estado, "descargando y verificando firma…");
  let clase;
  let texto;
  try {
    const catalogo = await invocar("obtener_catalogo");
    const nodos = Array.isArray(catalogo?.nodes) ? catalogo.nodes : [];
    pintarNodos(nodos);
    [clase, texto] = ["ok", `v${catalogo?.version ?? 0} · firma verificada · ${nodos.length} nodos`];
  } catch (error) {
    [clase, texto] = ["err", textoError(error)];
  }
  // Free before it is read with its result.
  ocupar(boton, false);
  estado.className = `estado-catalogo ${clase}`;
  anunciar(estado, texto, boton);
}

function textoDe(valor) {
  return typeof valor === "string" ? valor : "";
}

function pintarNodos(nodos) {
  const lista = $("lista-nodos");
  if (nodos.length === 0) {
    lista.replaceChildren(crear("li", "vacio", "El catálogo llegó vacío."));
    return;
  }
  lista.replaceChildren(...nodos.map(itemNodo));
}

// The catalog is signed, but its texts still come from outside: they go in as text only.
function itemNodo(nodo) {
  const nombre = textoDe(nodo?.name);
  const cc = textoDe(nodo?.countryCode);
  const propio = textoDe(nodo?.origen).toLowerCase() === "orvane";
  const ping = Number(nodo?.ping_ms) > 0 ? String(nodo.ping_ms) : "?";

  // Paragraphs, not spans: WebKitGTK drops a span's text inside a flex box (see peculiaridades_webkit.h).
  const item = crear("li", "nodo");
  const datos = crear("div", "nodo__txt");
  datos.append(
    crear("strong", "", nombre || "Nodo"),
    crear("p", "", `${cc || "??"} · ${propio ? "propio" : "operado por un tercero"}`),
  );
  const origen = propio
    ? crear("p", "origen origen--pro", "Orvane")
    : crear("p", "origen origen--com", "Comunitario");
  const usar = crear("button", "boton-sec", "Usar");
  usar.type = "button";
  usar.setAttribute("aria-label", `Usar ${nombre || "Nodo"}`);
  usar.addEventListener("click", () => {
    nodoElegido = { enlace: textoDe(nodo?.config_url), label: nombre, propio, cc };
    pintarNodoElegido();
    irA("conexion", $("tarjeta-nodo"));
  });
  item.append(datos, origen, crear("p", "ping", `${ping} ms`), usar);
  return item;
}

function pintarNodoElegido() {
  if (!nodoElegido) return;
  const cc = nodoElegido.cc ? Array.from(nodoElegido.cc).slice(0, 2).join("").toUpperCase() : "";
  $("nodo-ico").textContent = cc || "··";
  $("nodo-nombre").textContent = nodoElegido.label || "Nodo importado";
  $("nodo-detalle").textContent = nodoElegido.propio
    ? "Infraestructura de Orvane · VLESS Reality"
    : "Operado por un tercero · quien lo opera ve el tráfico";
  $("btn-conectar").disabled = false;
  $("nucleo-pie").textContent = "Listo para conectar";
}

async function comprobarEnlace() {
  const enlace = $("enlace").value.trim();
  const resultado = $("resultado-enlace");
  if (!enlace) {
    resultado.className = "resultado";
    anunciar(resultado, "");
    return;
  }
  const boton = $("btn-validar");
  if (ocupado(boton)) return;
  ocupar(boton, true);
  let valido;
  let texto;
  try {
    const nodo = await invocar("validar_enlace", { enlace });
    [valido, texto] = [true, `Correcto: ${textoDe(nodo?.label) || "nodo"} · ${textoDe(nodo?.host)}`];
  } catch (error) {
    [valido, texto] = [false, textoError(error)];
  }
  ocupar(boton, false);
  // An edit made while the check ran already disabled "Usar"; this answer is about the old text.
  if ($("enlace").value.trim() !== enlace) return;
  resultado.className = valido ? "resultado ok" : "resultado err";
  $("btn-usar").disabled = !valido;
  anunciar(resultado, texto, boton);
}

function usarEnlace() {
  nodoElegido = { enlace: $("enlace").value.trim(), label: "Enlace importado", propio: false, cc: "" };
  pintarNodoElegido();
  irA("conexion", $("tarjeta-nodo"));
}

// Shows a panel at its top and selects its tab, the only tab in the Tab order. The control that was pressed
// may go with the panel it sat in, so the focus moves on to `foco`, where the user's work goes on; without
// one it stays where it is. Orca presents a newly selected tab as where the focus is: the focus moves only
// after that event has gone, so that Orca ends where the focus is (see peculiaridades_webkit.h).
function irA(nombre, foco) {
  const antes = document.querySelector(".panel.activa");
  for (const pestana of document.querySelectorAll(".pestana")) {
    const activa = pestana.dataset.panel === nombre;
    pestana.classList.toggle("activa", activa);
    pestana.setAttribute("aria-selected", String(activa));
    pestana.tabIndex = activa ? 0 : -1;
  }
  for (const panel of document.querySelectorAll(".panel")) {
    panel.classList.toggle("activa", panel.id === `panel-${nombre}`);
  }
  if (antes?.id !== `panel-${nombre}`) document.querySelector("main").scrollTop = 0;
  if (foco) setTimeout(() => foco.focus());
}

// Tab and Shift+Tab go round the page: past its last control they come back to its first, instead of
// leaving the page for the window's own containers, which a reader announces as a stop of their own.
function rodearConTab(evento) {
  if (evento.key !== "Tab" || evento.altKey || evento.ctrlKey || evento.metaKey) return;
  const paradas = [...document.querySelectorAll("button, textarea, summary, [tabindex]")].filter(
    (elemento) => elemento.tabIndex >= 0 && !elemento.disabled && elemento.checkVisibility());
  const extremo = evento.shiftKey ? paradas[0] : paradas.at(-1);
  if (paradas.length === 0 || document.activeElement !== extremo) return;
  evento.preventDefault();
  (evento.shiftKey ? paradas.at(-1) : paradas[0]).focus();
}

// The tabs pattern: the arrows move to the next or previous tab (round the ends), Home and End to the
// first and last; the tab reached is selected at once.
function moverEntrePestanas(evento) {
  const pestanas = [...document.querySelectorAll(".pestana")];
  const actual = pestanas.indexOf(evento.target);
  const destinos = {
    ArrowLeft: actual - 1,
    ArrowRight: actual + 1,
    Home: 0,
    End: pestanas.length - 1,
  };
  if (actual < 0 || !(evento.key in destinos)) return;
  evento.preventDefault();
  const destino = pestanas[(destinos[evento.key] + pestanas.length) % pestanas.length];
  irA(destino.dataset.panel, destino);
}

function baseWeb() {
  return document.querySelector('meta[name="sendal-web"]')?.content ?? "";
}

async function abrirFuera(boton, direccion) {
  if (ocupado(boton)) return;
  ocupar(boton, true);
  try {
    await window.puente.abrir(await direccion());
  } catch (error) {
    avisar(textoError(error), true, boton);
  } finally {
    ocupar(boton, false);
  }
}

// The command answers the disclosure object; the outgoing connections are its list of texts. Anything
// else leaves the list as it is: this is a courtesy list, not worth an error on screen.
async function cargarPrivacidad() {
  let respuesta;
  try {
    respuesta = await invocar("info_privacidad");
  } catch {
    return;
  }
  const textos = esObjeto(respuesta) ? respuesta.conexiones_salientes : undefined;
  if (!Array.isArray(textos) || !textos.every((t) => typeof t === "string")) return;
  $("lista-privacidad").replaceChildren(...textos.map((t) => crear("li", "", t)));
}

function iniciar() {
  for (const pestana of document.querySelectorAll(".pestana")) {
    pestana.addEventListener("click", () => irA(pestana.dataset.panel));
  }
  document.querySelector(".pestanas").addEventListener("keydown", moverEntrePestanas);
  document.addEventListener("keydown", rodearConTab);
  $("tarjeta-nodo").addEventListener("click", () => irA("nodos", $("titulo-nodos")));
  // A summary does not say by itself whether its disclosure is open.
  const importar = document.querySelector(".importar");
  importar.addEventListener("toggle", () => {
    importar.querySelector("summary").setAttribute("aria-expanded", String(importar.open));
  });

  // The controls that are put back (renovar) are wired here, by id.
  const acciones = { "btn-conectar": alternarConexion, "btn-catalogo": cargarCatalogo, "btn-validar": comprobarEnlace };
  document.addEventListener("click", (evento) => {
    const boton = evento.target.closest("button[id]");
    if (boton && Object.hasOwn(acciones, boton.id)) acciones[boton.id]();
  });
  $("enlace").addEventListener("input", () => {
    $("btn-usar").disabled = true;
  });
  $("btn-usar").addEventListener("click", usarEnlace);

  const donar = $("btn-donar");
  donar.addEventListener("click", () => abrirFuera(donar, () => invocar("url_donacion")));
  for (const boton of document.querySelectorAll("[data-web]")) {
    boton.addEventListener("click", () => abrirFuera(boton, async () => baseWeb() + boton.dataset.web));
  }

  cargarPrivacidad();
  $("version").textContent = "Sendal · modo proxy · núcleo Xray-core (MPL-2.0)";
  animarDisco($("nucleo"));

  refrescar();
  temporizador = setInterval(refrescar, PERIODO_SONDEO_MS);
  window.addEventListener("pagehide", () => clearInterval(temporizador));
}

iniciar();

// The end-to-end tests call these on the running page, with texts of their own.
export { avisar, pintarNodos };

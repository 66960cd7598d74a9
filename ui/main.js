"use strict";

// The page loads this file as its module script, and then it starts the page (see the end). Loaded as a
// plain script, as the tests do, it only defines its functions, which then become globals of that page:
// so the number formats can be checked without a second copy of them.

const GUION = "—";
const UNIDADES = ["B", "KB", "MB", "GB", "TB"];
const BARRAS = 24;
const PERIODO_SONDEO_MS = 1000;

// ---------- Number formats ----------

function bytes(n) {
  const valor = Number(n);
  if (!valor) return "0 B";
  // Powers of 1024 are exact in floating point; a logarithm is not, and would put 1024^3 in MB.
  let i = 0;
  while (i < UNIDADES.length - 1 && valor >= 1024 ** (i + 1)) i += 1;
  const v = valor / 1024 ** i;
  const cifra = v >= 100 || i === 0 ? String(Math.round(v)) : v.toFixed(1);
  return `${cifra} ${UNIDADES[i]}`;
}

function velocidad(bps) {
  return `${bytes(bps)}/s`;
}

function dosCifras(n) {
  return String(n).padStart(2, "0");
}

function reloj(segundos) {
  const total = Math.max(0, Math.floor(Number(segundos) || 0));
  const horas = Math.floor(total / 3600);
  const minutos = Math.floor((total % 3600) / 60);
  return `${dosCifras(horas)}:${dosCifras(minutos)}:${dosCifras(total % 60)}`;
}

function hora(unix) {
  const segundos = Number(unix);
  if (!segundos) return GUION;
  return new Date(segundos * 1000).toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
}

// ---------- Small DOM helpers: outside text only ever goes in as text ----------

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

// ---------- Page state ----------

let nodoElegido = null;
const caudal = new Array(BARRAS).fill(0);
let temporizador = 0;

let conexionEnCurso = false;
let sondeoEnCurso = false;
let proteccionesPintadas = "";

// ---------- Connection state ----------

async function refrescar() {
  // While the backend is busy (a catalog download can take tens of seconds) polls would only queue up
  // behind it; the one already waiting brings the fresh state.
  if (sondeoEnCurso) return;
  sondeoEnCurso = true;
  try {
    pintarEstado(await invocar("estado"));
  } catch (error) {
    avisar(`No se pudo leer el estado: ${textoError(error)}`, true);
  } finally {
    sondeoEnCurso = false;
  }
}

function pintarDisco(estado, clasePunto, texto) {
  const nucleo = $("nucleo");
  if (nucleo.dataset.estado !== estado) nucleo.dataset.estado = estado;
  const punto = $("punto");
  if (punto.className !== clasePunto) punto.className = clasePunto;
  poner($("estado-texto"), texto);
}

function pintarEstado(e) {
  const r = esObjeto(e) ? e : {};
  const boton = $("btn-conectar");
  const relojVisible = $("reloj");

  if (r.conectado === true) {
    pintarDisco("conectado", "punto on", "Túnel protegido");
    poner(relojVisible, reloj(r.duracion_s ?? 0));
    ajustar(relojVisible, "hidden", false);
    poner($("nucleo-pie"), r.nodo ? `Conectado a ${r.nodo}` : "Conexión activa");
    poner(boton, "Cortar túnel");
    if (boton.dataset.modo !== "cortar") boton.dataset.modo = "cortar";
    ajustar(boton, "disabled", conexionEnCurso);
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
    ajustar(boton, "disabled", conexionEnCurso || !nodoElegido);
    for (const id of ["v-bajada", "v-subida", "v-inicio", "v-total", "p-socks", "p-http"]) poner($(id), GUION);
    caudal.fill(0);
  }
  pintarCaudal();
  pintarProtecciones(e);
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

// ---------- Protection rows ----------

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
    const txt = crear("span", "prot__txt");
    txt.append(crear("strong", "", titulo), crear("span", "", detalle));
    fila.append(ico, txt);
    return fila;
  }));
}

// ---------- Connect and disconnect ----------

async function alternarConexion() {
  const boton = $("btn-conectar");
  conexionEnCurso = true;
  boton.disabled = true;
  ocultarAviso();
  try {
    const actual = await invocar("estado");
    if (esObjeto(actual) && actual.conectado === true) {
      pintarEstado(await invocar("desconectar"));
    } else if (!nodoElegido) {
      avisar("Elige un nodo del catálogo o importa un enlace.", false);
    } else {
      pintarDisco("conectando", "punto mid", "Negociando");
      poner($("nucleo-pie"), "Estableciendo túnel cifrado…");
      pintarEstado(await invocar("conectar", { enlace: nodoElegido.enlace }));
    }
  } catch (error) {
    pintarDisco("error", "punto err", "Error");
    avisar(textoError(error), true);
    refrescar();
  } finally {
    conexionEnCurso = false;
    boton.disabled = false;
  }
}

function avisar(texto, error) {
  const aviso = $("aviso");
  aviso.className = error ? "aviso aviso--err" : "aviso";
  const ico = crear("span", "aviso__ico", error ? "✕" : "!");
  ico.setAttribute("aria-hidden", "true");
  aviso.replaceChildren(ico, crear("span", "aviso__txt", texto));
  aviso.hidden = false;
}

function ocultarAviso() {
  $("aviso").hidden = true;
}

// ---------- Nodes ----------

async function cargarCatalogo() {
  const boton = $("btn-catalogo");
  const estado = $("estado-catalogo");
  boton.disabled = true;
  estado.className = "estado-catalogo";
  estado.textContent = "descargando y verificando firma…";
  try {
    const catalogo = await invocar("obtener_catalogo");
    const nodos = Array.isArray(catalogo?.nodes) ? catalogo.nodes : [];
    estado.className = "estado-catalogo ok";
    estado.textContent = `v${catalogo?.version ?? 0} · firma verificada · ${nodos.length} nodos`;
    pintarNodos(nodos);
  } catch (error) {
    estado.className = "estado-catalogo err";
    estado.textContent = textoError(error);
  } finally {
    boton.disabled = false;
  }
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

  const item = crear("li", "nodo");
  const datos = crear("div", "nodo__txt");
  datos.append(
    crear("strong", "", nombre || "Nodo"),
    crear("span", "", `${cc || "??"} · ${propio ? "propio" : "operado por un tercero"}`),
  );
  const origen = propio
    ? crear("span", "origen origen--pro", "Orvane")
    : crear("span", "origen origen--com", "Comunitario");
  const usar = crear("button", "boton-sec", "Usar");
  usar.type = "button";
  usar.setAttribute("aria-label", `Usar ${nombre || "Nodo"}`);
  usar.addEventListener("click", () => {
    nodoElegido = { enlace: textoDe(nodo?.config_url), label: nombre, propio, cc };
    pintarNodoElegido();
    irA("conexion");
  });
  item.append(datos, origen, crear("span", "ping", `${ping} ms`), usar);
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
  $("btn-conectar").disabled = conexionEnCurso;
  $("nucleo-pie").textContent = "Listo para conectar";
}

async function comprobarEnlace() {
  const enlace = $("enlace").value.trim();
  const resultado = $("resultado-enlace");
  if (!enlace) {
    resultado.className = "resultado";
    resultado.textContent = "";
    return;
  }
  const boton = $("btn-validar");
  boton.disabled = true;
  try {
    const nodo = await invocar("validar_enlace", { enlace });
    // An edit made while the check ran already disabled "Usar"; this answer is about the old text.
    if ($("enlace").value.trim() !== enlace) return;
    resultado.className = "resultado ok";
    resultado.textContent = `Correcto: ${textoDe(nodo?.label) || "nodo"} · ${textoDe(nodo?.host)}`;
    $("btn-usar").disabled = false;
  } catch (error) {
    if ($("enlace").value.trim() !== enlace) return;
    resultado.className = "resultado err";
    resultado.textContent = textoError(error);
    $("btn-usar").disabled = true;
  } finally {
    boton.disabled = false;
  }
}

function usarEnlace() {
  nodoElegido = { enlace: $("enlace").value.trim(), label: "Enlace importado", propio: false, cc: "" };
  pintarNodoElegido();
  irA("conexion");
}

function irA(nombre) {
  for (const pestana of document.querySelectorAll(".pestana")) {
    const activa = pestana.dataset.panel === nombre;
    pestana.classList.toggle("activa", activa);
    pestana.setAttribute("aria-selected", String(activa));
  }
  for (const panel of document.querySelectorAll(".panel")) {
    panel.classList.toggle("activa", panel.id === `panel-${nombre}`);
  }
}

// ---------- External pages and the privacy list ----------

function baseWeb() {
  return document.querySelector('meta[name="sendal-web"]')?.content ?? "";
}

async function abrirFuera(boton, direccion) {
  boton.disabled = true;
  try {
    await window.puente.abrir(await direccion());
  } catch (error) {
    avisar(textoError(error), true);
  } finally {
    boton.disabled = false;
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

// ---------- Intro ----------

const GLIFOS = Array.from(
  "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨ" +
  "ラリルレロワヲンｦｱｳｴｵｶｷｹｺｻｼｽｾｿﾀﾂﾃﾅﾆﾇﾈﾊﾋﾎﾏﾐﾑﾒﾓﾔﾕﾗﾘﾜ0123456789");
const ESTELA = 40;
const ESTELA_FONDO = 18;
const TELEMETRIA = "NETWORK STATUS: ONLINE";

function movimientoReducido() {
  return window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}

// The falling characters; the cells inside "VPN" are drawn brighter and fade slower, so the word
// appears by itself. Returns the handle that stops it for good.
function lluviaCodigo(lienzo) {
  const ctx = lienzo.getContext("2d", { alpha: false });
  // Every glyph in every look (colour and glow) is rasterised once into an atlas; a frame then only
  // copies small images. Drawing thousands of glowing glyphs with fillText costs a software renderer
  // hundreds of milliseconds a frame. The alpha of a cell is applied as globalAlpha, which scales the
  // glow exactly as a translucent fill colour would.
  const ASPECTOS = {
    cola: { color: "rgb(30, 186, 245)", brillo: null, radio: 0 },
    letra: { color: "rgb(228, 250, 255)", brillo: "rgba(140, 230, 255, .55)", radio: 6 },
    cabezaDentro: { color: "#F4FEFF", brillo: "rgba(220, 248, 255, .95)", radio: 14 },
    cabezaFuera: { color: "#F4FEFF", brillo: "rgba(0, 210, 255, .8)", radio: 8 },
    fondo: { color: "rgb(18, 118, 168)", brillo: null, radio: 0 },
  };
  const alfaCola = Array.from({ length: ESTELA }, (_, j) => Math.max(0.07, (1 - j / 40) * 0.85));
  const alfaLetra = Array.from({ length: ESTELA }, (_, j) => Math.max(0.3, 1 - j / 34));
  const alfaFondo = Array.from({ length: ESTELA_FONDO }, (_, j) => Math.max(0.04, (1 - j / 18) * 0.34));
  const POR_FILA = 16;

  let dpr = 1;
  let paso = 8;
  let cols = 1;
  let filas = 1;
  let cabeza = new Float64Array(1);
  let ritmo = new Float64Array(1);
  let cabezaFondo = new Float64Array(1);
  let ritmoFondo = new Float64Array(1);
  let mascara = null;
  let atlas = null;
  let atlasDpr = 0;
  let listo = false;
  let vivo = true;
  let cuadro = 0;

  const ritmoPrincipal = () => 1.1 + Math.random() * 1.9;
  const ritmoSecundario = () => 0.35 + Math.random() * 0.6;
  const fuente = () => `${8.5 * dpr}px "Cascadia Mono", Consolas, monospace`;

  function construirAtlas() {
    const hojas = {};
    for (const [nombre, aspecto] of Object.entries(ASPECTOS)) {
      const margen = Math.ceil(aspecto.radio * dpr * 1.5);
      const lado = Math.ceil(paso) + 2 * margen;
      const hoja = document.createElement("canvas");
      hoja.width = lado * POR_FILA;
      hoja.height = lado * Math.ceil(GLIFOS.length / POR_FILA);
      const c = hoja.getContext("2d");
      c.font = fuente();
      c.textBaseline = "top";
      c.fillStyle = aspecto.color;
      if (aspecto.brillo) {
        c.shadowColor = aspecto.brillo;
        c.shadowBlur = aspecto.radio * dpr;
      }
      GLIFOS.forEach((g, i) => {
        c.fillText(g, (i % POR_FILA) * lado + margen, Math.floor(i / POR_FILA) * lado + margen);
      });
      hojas[nombre] = { hoja, margen, lado };
    }
    return hojas;
  }

  function construirMascara() {
    const plano = document.createElement("canvas");
    plano.width = cols;
    plano.height = filas;
    const c = plano.getContext("2d", { willReadFrequently: true });
    c.fillStyle = "#000";
    c.fillRect(0, 0, cols, filas);
    c.fillStyle = "#fff";
    c.font = `900 ${Math.floor(filas * 0.36)}px "Segoe UI", system-ui, sans-serif`;
    c.textAlign = "center";
    c.textBaseline = "middle";
    c.fillText("VPN", cols / 2, filas * 0.38);
    const pixeles = c.getImageData(0, 0, cols, filas).data;
    const celdas = new Uint8Array(cols * filas);
    for (let i = 0; i < celdas.length; i += 1) celdas[i] = pixeles[i * 4] > 110 ? 1 : 0;
    return celdas;
  }

  function medir() {
    const ancho = window.innerWidth;
    const alto = window.innerHeight;
    if (!(ancho >= 2 && alto >= 2)) return false;
    dpr = Math.min(window.devicePixelRatio || 1, 3);
    lienzo.width = Math.floor(ancho * dpr);
    lienzo.height = Math.floor(alto * dpr);
    paso = 8 * dpr;
    cols = Math.max(1, Math.ceil(lienzo.width / paso));
    filas = Math.max(1, Math.ceil(lienzo.height / paso));
    cabeza = Float64Array.from({ length: cols }, () => Math.random() * filas);
    ritmo = Float64Array.from({ length: cols }, ritmoPrincipal);
    cabezaFondo = Float64Array.from({ length: cols }, () => Math.random() * filas);
    ritmoFondo = Float64Array.from({ length: cols }, ritmoSecundario);
    if (dpr !== atlasDpr) {
      atlas = construirAtlas();
      atlasDpr = dpr;
    }
    try {
      mascara = construirMascara();
    } catch {
      mascara = null;
    }
    return true;
  }

  // A random glyph of the given look, at cell position (x, y) in device pixels.
  function glifo(aspecto, alfa, x, y) {
    const { hoja, margen, lado } = atlas[aspecto];
    const i = Math.floor(Math.random() * GLIFOS.length);
    ctx.globalAlpha = alfa;
    ctx.drawImage(hoja, (i % POR_FILA) * lado, Math.floor(i / POR_FILA) * lado, lado, lado,
      x - margen, y - margen, lado, lado);
  }

  function dibuja() {
    if (!vivo) return;
    cuadro = requestAnimationFrame(dibuja);
    if (!listo) {
      listo = medir();
      if (!listo) return;
    }
    // A translucent veil instead of clearing: earlier frames fade slowly into long trails.
    ctx.globalAlpha = 1;
    ctx.fillStyle = "rgba(0, 3, 8, 0.055)";
    ctx.fillRect(0, 0, lienzo.width, lienzo.height);

    const desvioFondo = Math.round(0.42 * paso);
    for (let c = 0; c < cols; c += 1) {
      const x = c * paso;
      const h = cabeza[c];
      for (let j = 0; j < ESTELA; j += 1) {
        const fila = Math.floor(h - j);
        if (fila < 0 || fila >= filas) continue;
        const dentro = mascara !== null && mascara[fila * cols + c] === 1;
        if (j === 0) glifo(dentro ? "cabezaDentro" : "cabezaFuera", 1, x, fila * paso);
        else if (dentro) glifo("letra", alfaLetra[j], x, fila * paso);
        else glifo("cola", alfaCola[j], x, fila * paso);
      }
      cabeza[c] = h + ritmo[c];
      if (cabeza[c] - ESTELA >= filas) {
        cabeza[c] = -Math.random() * 20;
        ritmo[c] = ritmoPrincipal();
      }

      const hFondo = cabezaFondo[c];
      for (let j = 0; j < ESTELA_FONDO; j += 1) {
        const fila = Math.floor(hFondo - j);
        if (fila < 0 || fila >= filas) continue;
        glifo("fondo", alfaFondo[j], x + desvioFondo, fila * paso);
      }
      cabezaFondo[c] = hFondo + ritmoFondo[c];
      if (cabezaFondo[c] - ESTELA_FONDO >= filas) {
        cabezaFondo[c] = -Math.random() * 26;
        ritmoFondo[c] = ritmoSecundario();
      }
    }
  }

  // A failed measure (nothing to measure) keeps the previous canvas.
  function alRedimensionar() {
    if (medir()) listo = true;
  }

  window.addEventListener("resize", alRedimensionar);
  cuadro = requestAnimationFrame(dibuja);

  return {
    detener() {
      vivo = false;
      cancelAnimationFrame(cuadro);
      window.removeEventListener("resize", alRedimensionar);
      // A full-window canvas at the device's pixel ratio is many megabytes; it is never drawn again.
      lienzo.width = 0;
      lienzo.height = 0;
      atlas = null;
    },
  };
}

// Types the telemetry line one character every 22 ms behind a blinking cursor; without motion, or once
// the intro is gone, the line is written whole. Returns a handle that finishes it at once.
function escribirTelemetria(linea, contenido, animado) {
  if (!animado) {
    linea.textContent = contenido;
    return null;
  }
  let escritos = 0;
  let cursor = 0;
  linea.textContent = "";
  linea.classList.add("escribiendo");
  const tecleo = setInterval(() => {
    escritos += 1;
    linea.textContent = contenido.slice(0, escritos);
    if (escritos >= contenido.length) {
      clearInterval(tecleo);
      cursor = setTimeout(() => linea.classList.remove("escribiendo"), 400);
    }
  }, 22);
  return {
    detener() {
      clearInterval(tecleo);
      clearTimeout(cursor);
      linea.textContent = contenido;
      linea.classList.remove("escribiendo");
    },
  };
}

function cerrarIntro() {
  const intro = $("intro");
  if (intro.hidden) return;
  intro.hidden = true;
  if (movimientoReducido()) return;
  const boton = $("btn-conectar");
  const quitar = (evento) => {
    if (evento.animationName !== "halo") return;
    boton.classList.remove("revelado");
    boton.removeEventListener("animationend", quitar);
    boton.removeEventListener("animationcancel", quitar);
  };
  boton.addEventListener("animationend", quitar);
  boton.addEventListener("animationcancel", quitar);
  boton.classList.add("revelado");
}

function iniciarIntro() {
  const intro = $("intro");
  const reducido = movimientoReducido();
  const temporizadores = [];
  let lluvia = null;
  let escritura = null;
  let terminado = false;

  const porTecla = (evento) => {
    if (evento.key !== "Escape" && evento.key !== "Enter" && evento.key !== " ") return;
    // The key only dismisses the overlay; it must not also press whatever lies under it.
    evento.preventDefault();
    fin();
  };
  const porClic = () => fin();
  const porSaltar = (evento) => {
    evento.stopPropagation();
    fin();
  };
  const porCierre = (evento) => {
    if (evento.target === intro && evento.animationName === "intro-cierre") fin();
  };

  function fin() {
    if (terminado) return;
    terminado = true;
    temporizadores.forEach(clearTimeout);
    escritura?.detener();
    lluvia?.detener();
    document.removeEventListener("keydown", porTecla);
    intro.removeEventListener("click", porClic);
    intro.removeEventListener("animationend", porCierre);
    $("saltar-intro").removeEventListener("click", porSaltar);
    cerrarIntro();
  }

  // Without a count: the intro asks the network nothing, so a start shows no one that Sendal runs.
  function escribirLinea() {
    escritura = escribirTelemetria($("intro-telemetria"), TELEMETRIA, !reducido);
  }

  function preparado() {
    const estado = $("intro-estado");
    estado.textContent = "READY TO CONNECT";
    estado.classList.add("listo");
  }

  document.addEventListener("keydown", porTecla);
  intro.addEventListener("click", porClic);
  intro.addEventListener("animationend", porCierre);
  $("saltar-intro").addEventListener("click", porSaltar);

  if (reducido) {
    preparado();
    escribirLinea();
  } else {
    lluvia = lluviaCodigo($("trama"));
    temporizadores.push(setTimeout(escribirLinea, 1200), setTimeout(preparado, 1750));
  }
  // In case the closing animation never reports its end.
  temporizadores.push(setTimeout(fin, 5000));
}

// ---------- Start ----------

function iniciar() {
  iniciarIntro();

  for (const pestana of document.querySelectorAll(".pestana")) {
    pestana.addEventListener("click", () => irA(pestana.dataset.panel));
  }
  $("tarjeta-nodo").addEventListener("click", () => irA("nodos"));

  $("btn-conectar").addEventListener("click", alternarConexion);
  $("btn-catalogo").addEventListener("click", cargarCatalogo);
  $("btn-validar").addEventListener("click", comprobarEnlace);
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

  refrescar();
  temporizador = setInterval(refrescar, PERIODO_SONDEO_MS);
  window.addEventListener("pagehide", () => clearInterval(temporizador));
}

// Module scripts run with no current script; a plain <script> load (a test) leaves the page alone.
if (document.currentScript === null) iniciar();

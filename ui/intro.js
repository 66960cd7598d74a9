// The intro over the page at start: the code rain, the mark, the telemetry line, and the hand-over to
// the main button. It starts itself; the page's own script does not depend on it.

function $(id) {
  return document.getElementById(id);
}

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

// Once the overlay is gone, a keyboard or screen-reader user left in it, or nowhere, is put on the first
// step: the main button once a node is chosen, else the node card that leads to one. Not after a click: a
// pointer user goes on where the pointer is.
function enfocarPrimerPaso(intro) {
  const foco = document.activeElement;
  if (foco !== null && foco !== document.body && !intro.contains(foco)) return;
  const boton = $("btn-conectar");
  (boton.disabled ? $("tarjeta-nodo") : boton).focus();
}

function cerrarIntro(conPuntero) {
  const intro = $("intro");
  if (intro.hidden) return;
  intro.hidden = true;
  if (!conPuntero) enfocarPrimerPaso(intro);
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
  const porClic = () => fin(true);
  const porSaltar = (evento) => {
    evento.stopPropagation();
    fin(true);
  };
  const porCierre = (evento) => {
    if (evento.target === intro && evento.animationName === "intro-cierre") fin();
  };

  function fin(conPuntero = false) {
    if (terminado) return;
    terminado = true;
    temporizadores.forEach(clearTimeout);
    escritura?.detener();
    lluvia?.detener();
    document.removeEventListener("keydown", porTecla);
    intro.removeEventListener("click", porClic);
    intro.removeEventListener("animationend", porCierre);
    $("saltar-intro").removeEventListener("click", porSaltar);
    cerrarIntro(conPuntero);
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

iniciarIntro();

// The status disc's decoration, the sweep and the rings' pulse. Without a GPU every frame of it costs a
// rendering update and a repaint of the whole disc, whatever moved (docs/performance.md).

// Connected, both step on one grid of this many frames a second, which WebKit keeps common to animations of
// the same rate; the view turns Web Animations' frameRate on (peculiaridades_webkit.h).
const CUADROS_POR_SEGUNDO = 12;

// The negotiating sweep turns fast and lasts a moment: it keeps the display's rate, as do the transitions of
// a change of state.
function ajustarCuadros(nucleo) {
  if (nucleo.dataset.estado !== "conectado") return;
  for (const animacion of nucleo.getAnimations({ subtree: true })) {
    if (animacion instanceof CSSAnimation && animacion.frameRate !== CUADROS_POR_SEGUNDO) {
      animacion.frameRate = CUADROS_POR_SEGUNDO;
    }
  }
}

// While another window is the active one the decoration stands still (class en-reposo), and it moves on
// as soon as this one is active again; colour, texts and clock are the poll's and never wait for it.
// A window that is covered but still active goes on moving: the page cannot tell.
export function animarDisco(nucleo) {
  const reposar = () => {
    nucleo.classList.toggle("en-reposo", !document.hasFocus());
    ajustarCuadros(nucleo);
  };
  // A state that shows the decoration starts new animations.
  nucleo.addEventListener("animationstart", () => ajustarCuadros(nucleo));
  window.addEventListener("focus", reposar);
  window.addEventListener("blur", reposar);
  reposar();
}

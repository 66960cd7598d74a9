// Stands in for the program's window.puente in the static copy of the page that MiniBrowser shows for
// the reference figures. Each command answers what the real program answered in the same run (bench/run
// puts those answers in place of RESPUESTAS), and the script reports the moments
// the reference figures need (in milliseconds since the Unix epoch) to the server of the static copy, as
// image requests: the only kind of request to its own origin that the page's content policy allows.
(() => {
  "use strict";
  const RESPUESTAS = {} /* RESPUESTAS */;
  const ahora = () => performance.timeOrigin + performance.now();
  const anotar = (que, valor) => {
    new Image().src = `marca?${new URLSearchParams({ que, valor })}`;
  };
  let primerEstado = true;

  const responder = (nombre) => {
    const respuesta = RESPUESTAS[nombre];
    if (respuesta === undefined) return Promise.reject(`Command ${nombre} not found`);
    if ("error" in respuesta) return Promise.reject(respuesta.error);
    return Promise.resolve(JSON.parse(JSON.stringify(respuesta.valor)));
  };

  Object.defineProperty(window, "puente", {
    value: Object.freeze({
      invocar: (nombre) => {
        if (nombre === "estado" && primerEstado) {
          primerEstado = false;
          anotar("primer-estado", ahora());
        }
        return responder(String(nombre));
      },
      abrir: () => Promise.resolve(null),
    }),
  });

  document.addEventListener("DOMContentLoaded", () => {
    const navegacion = performance.getEntriesByType("navigation")[0];
    anotar("dcl", performance.timeOrigin + navegacion.domContentLoadedEventStart);
    anotar("ventana", `${window.innerWidth}x${window.innerHeight}`);
    const intro = document.getElementById("intro");
    const observador = new MutationObserver(() => {
      if (!intro.hidden) return;
      anotar("intro-fin", ahora());
      observador.disconnect();
    });
    observador.observe(intro, { attributes: true, attributeFilter: ["hidden"] });
  });
})();

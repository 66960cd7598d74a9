// The page's way to the backend, installed before any of the page's own scripts runs. It keeps its own
// references to the message channel and the helpers it uses, so what the page later assigns on window
// does not change where the calls go.
(() => {
  'use strict';
  const canal = window.webkit.messageHandlers.puente;
  const enviar = canal.postMessage.bind(canal);
  const Promesa = Promise;
  const leerJson = JSON.parse;
  const escribirJson = JSON.stringify;

  // The native side rejects with an exception object that carries our text as its message; the page
  // wants the bare text, which it shows unchanged.
  const textoDeError = (error) =>
    typeof error === 'string' ? error : String(error !== null && typeof error === 'object' ? error.message : error);

  // An answer too large for one reply comes in pieces: each but the last is {tramo, resto}, and the page
  // asks for the next by the name in resto; the last is a plain string. Joined, they are the answer's text.
  const leerTramos = (respuesta, anteriores) => {
    if (typeof respuesta === 'string') return leerJson(anteriores + respuesta);
    const {tramo, resto} = respuesta;
    return enviar({tipo: 'seguir', respuesta: String(resto)}).then((siguiente) => leerTramos(siguiente, anteriores + tramo));
  };

  // Each call is one native promise and settles exactly once, also when sending or reading fails. A
  // successful answer arrives as JSON text (see peculiaridades_webkit.h) and is read as data, never run.
  const llamar = (componerMensaje) =>
    new Promesa((resolver, rechazar) => {
      const fallar = (error) => rechazar(textoDeError(error));
      try {
        enviar(componerMensaje()).then((respuesta) => leerTramos(respuesta, '')).then(resolver, fallar);
      } catch (error) {
        fallar(error);
      }
    });

  const puente = Object.freeze({
    // Resolves with the command's JSON answer, or rejects with the command's error text.
    invocar: (nombre, args) =>
      llamar(() => ({
        tipo: 'invocar',
        nombre: String(nombre),
        argumentos: escribirJson(args === undefined ? {} : args) ?? 'null',
      })),
    // Opens an http, https, mailto or tel address in the system browser.
    abrir: (url) => llamar(() => ({tipo: 'abrir', url: String(url)})),
  });
  Object.defineProperty(window, 'puente', {value: puente, enumerable: true, writable: false, configurable: false});
})();

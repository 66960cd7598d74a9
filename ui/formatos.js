// The page's number formats: byte counts, rates, the connection clock and the start time.

export const GUION = "—";
const UNIDADES = ["B", "KB", "MB", "GB", "TB"];

export function bytes(n) {
  const valor = Number(n);
  if (!valor) return "0 B";
  // Powers of 1024 are exact in floating point; a logarithm is not, and would put 1024^3 in MB.
  let i = 0;
  while (i < UNIDADES.length - 1 && valor >= 1024 ** (i + 1)) i += 1;
  const v = valor / 1024 ** i;
  const cifra = v >= 100 || i === 0 ? String(Math.round(v)) : v.toFixed(1);
  return `${cifra} ${UNIDADES[i]}`;
}

export function velocidad(bps) {
  return `${bytes(bps)}/s`;
}

function dosCifras(n) {
  return String(n).padStart(2, "0");
}

export function reloj(segundos) {
  const total = Math.max(0, Math.floor(Number(segundos) || 0));
  const horas = Math.floor(total / 3600);
  const minutos = Math.floor((total % 3600) / 60);
  return `${dosCifras(horas)}:${dosCifras(minutos)}:${dosCifras(total % 60)}`;
}

export function hora(unix) {
  const segundos = Number(unix);
  if (!segundos) return GUION;
  return new Date(segundos * 1000).toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
}

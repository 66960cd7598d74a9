"""What a process has used so far, from /proc: CPU time and wakeups. Shared by the windowed benchmarks."""

import os


def campos_stat(pid):
    """The command name of /proc/<pid>/stat and the fields after it, numbered from 3 in proc(5)."""
    with open(f"/proc/{pid}/stat") as archivo:
        texto = archivo.read()
    # The command name is in parentheses and may hold spaces.
    return texto[texto.index("(") + 1:texto.rindex(")")], texto[texto.rindex(")") + 2:].split()


def cpu_s(pid):
    """User and system time of the process and of the children it has reaped, in seconds."""
    campos = campos_stat(pid)[1]
    return sum(int(campos[k]) for k in range(11, 15)) / os.sysconf("SC_CLK_TCK")  # fields 14 to 17 of proc(5)


def despertares(pid):
    """Voluntary context switches so far of each live thread of the process, by thread id: each is a sleep
    and then a wakeup. What a wakeup costs in CPU changes with the machine and its load far more than the
    count does, so an idle program is judged by both."""
    cuentas = {}
    for hilo in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{hilo}/status") as archivo:
                cuentas[hilo] = next(int(linea.split()[1]) for linea in archivo
                                     if linea.startswith("voluntary_ctxt_switches:"))
        except (FileNotFoundError, ProcessLookupError):
            continue  # a thread that ended meanwhile
    return cuentas


def despertares_entre(antes, despues):
    """The wakeups between two counts of `despertares`: a thread started meanwhile counts from zero; one
    that ended meanwhile takes its last ones with it (thread pools let idle threads go)."""
    return sum(cuenta - antes.get(hilo, 0) for hilo, cuenta in despues.items())

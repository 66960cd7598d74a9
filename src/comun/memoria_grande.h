#pragma once

#include <cstddef>
#include <string>

namespace sendal {

// Asks the kernel for transparent huge pages on the whole pages inside a block of some megabytes, which
// then faults in 2 MiB at a time instead of 4 KiB: filling 10 MB of fresh memory page by page costs one
// fault per 4 KiB, which in a virtual machine came to about 30 ms. A hint: the contents never change,
// and where the kernel declines it, nothing does.
void pedir_paginas_grandes(const void* inicio, std::size_t bytes);

// For a string whose capacity was just reserved and is about to be filled: huge pages, as above, and
// its pages mapped now, two calls in all.
void preparar_para_llenar(std::string& texto);

}  // namespace sendal

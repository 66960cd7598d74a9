#pragma once

#include <string>

namespace sendal {

// For a string of some megabytes whose capacity was just reserved and is about to be filled: asks the
// kernel for transparent huge pages on it and maps its pages now, two calls in all. Filling 10 MB of
// fresh memory page by page costs one fault per 4 KiB, which in a virtual machine came to about
// 30 ms. The contents do not change; where the kernel declines either request, nothing does.
void preparar_para_llenar(std::string& texto);

}  // namespace sendal

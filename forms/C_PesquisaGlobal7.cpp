#include "forms/C_PesquisaGlobal7.h"

TF_PesquisaGlobal7 *F_PesquisaGlobal7 = nullptr;

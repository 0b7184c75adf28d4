#pragma once

#include "Failure.h"

// A file or folder of the export that could not be created, written or put
// in place; its message goes into the company's history row after "Erro: ".
class ErroArquivo : public compat::Failure
{
public:
    using Failure::Failure;
};

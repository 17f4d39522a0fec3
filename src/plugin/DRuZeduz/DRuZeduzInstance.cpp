#include "DRuZeduzInstance.h"

TDtmRuZeduz* DtmRuZeduz = nullptr;

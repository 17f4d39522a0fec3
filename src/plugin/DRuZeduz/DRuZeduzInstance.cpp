#include "plugin/DRuZeduz/DRuZeduzInstance.h"

TDtmRuZeduz* DtmRuZeduz = nullptr;

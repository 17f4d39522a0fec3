#pragma once
// The causes the system gives for a failed file operation (errno), as
// Spanish texts in lower case, to follow "No se pudo ...: ". Causes without
// a text of their own read "error del sistema número N".
#include <QString>

#include "clib/Export.h"

ZAFREL_OPR_EXPORT QString SystemErrorText(int err);

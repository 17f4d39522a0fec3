#include "clib/SystemErrors.h"

#include <cerrno>

// The texts are built where they are returned, so that a constant of
// another unit may be made from them while the program starts.
QString SystemErrorText(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("no queda espacio en el disco");
    case EACCES:
    case EPERM: return QStringLiteral("no hay permiso");
    case EROFS: return QStringLiteral("el sistema de archivos es de solo lectura");
    case ENAMETOOLONG: return QStringLiteral("el nombre es demasiado largo");
    case ENOENT: return QStringLiteral("la carpeta no existe");
    case ENOTDIR: return QStringLiteral("una parte de la ruta no es una carpeta");
    case EISDIR: return QStringLiteral("es una carpeta");
    case EEXIST: return QStringLiteral("ya existe");
    case EIO: return QStringLiteral("error de entrada y salida del disco");
    case ELOOP: return QStringLiteral("la ruta da vueltas entre enlaces simbólicos");
    case EFBIG: return QStringLiteral("el archivo supera el tamaño máximo permitido");
    case EMFILE:
    case ENFILE: return QStringLiteral("hay demasiados archivos abiertos");
    default: return QStringLiteral("error del sistema número %1").arg(err);
    }
}
